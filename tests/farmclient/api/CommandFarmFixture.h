#pragma once

// The client farm of the end-to-end tests of commands, submissions and
// worker orders: a farm of 24 jobs, the requests it received (CommandFarm),
// and jobs handed to this process's user or to somebody else.

#include "ClientFarmFixture.h"
#include "farmsim/handlers/CommandFarm.h"
#include "model/VnJob.h"

class CommandFarmTest : public ClientFarmTest {
protected:
    void configure(FarmSimOptions& o) override { o.state.jobs = 24; }

    CommandFarm& book() { return sim().ext<CommandFarm>(); }
    // The id of the n-th job of the farm, handed to this process's user.
    int ownJob(int n) { return handJob(n, user()); }
    // The id of the n-th job, owned by someone else.
    int foreignJob(int n) { return handJob(n, VnString("somebody_else")); }
    VnJob* job(int id) { return sim().state().findJob(id); }
    // The job's work items, made when first asked for (farm locked).
    VnWorkList& farmAgenda(int id) { return sim().state().agenda(*job(id)); }

private:
    int handJob(int n, const VnString& owner) {
        auto lock = sim().lock();
        VnJob* job = sim().state().jobs().get(n);
        if (job == nullptr) {
            ADD_FAILURE() << "the farm has no job " << n;
            return -1;
        }
        job->user(owner);
        return job->id();
    }
};
