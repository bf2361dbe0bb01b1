#pragma once

// The client farm of the end-to-end tests of pings, configuration, users,
// preferences, files, waiting, administration and passwords, with the
// farm's book of users, modes, configuration and files (FarmBook).

#include "ClientFarmFixture.h"
#include "farmsim/handlers/FarmBook.h"

class SupervisorFarmTest : public ClientFarmTest {
protected:
    FarmBook& book() { return sim().ext<FarmBook>(); }
};
