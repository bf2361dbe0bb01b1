/*
 * Prepares and sends jobs, job graphs, callbacks, posts and job variables, and renders packed text
 * in readable form. A submitted job first takes missing ids from the environment, may have a
 * p-agenda job split off, and is then initialised with the template path. Requests are built on
 * the stack and borrow the caller's records, so nothing sent may be freed before the exchange
 * returns. Variables go to the supervisor or to a worker depending on their class. Unless it is
 * replaced by a debug submission, each submission waits for its reply.
 */
#include "api/VnApiSubmit.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "api/VnApi.h"
#include "api/VnApiConfig.h"
#include "api/VnApiJobFiles.h"
#include "api/VnApiRunning.h"
#include "api/VnProcessEnv.h"
#include "config/VnClientConfig.h"
#include "config/VnConfig.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnMessage.h"
#include "core/VnPackageC.h"
#include "model/VnJob.h"
#include "model/VnJobNode.h"
#include "model/VnWork.h"

namespace {

// Asks for a p-agenda job ahead of the main one. splitPAgenda() moves the flag from the job to the
// part it splits off.
constexpr int kPAgendaFlag = 0x8000;
// Error numbers for replies that bring no usable error of their own: no content, content of the
// wrong type, and a refusal.
constexpr int kBlank = 2052;
constexpr int kGeneral = 2053;
constexpr int kAccessDenied = 2054;

// The search path of job templates: $VNPATH, then the template_path of the
// user's own configuration file.
VnString templatePath(const VnEnv& env) {
    VnString path = env.value(VnString("VNPATH"));
    const VnString home = env.value(VnString("HOME"));
    VnConfig mine(home + "/.vn.conf");
    // Without a valid personal file the path is just VNPATH. With VNPATH "/a" and a template_path
    // of "/b" the result is "/a:/b".
    if (mine.valid()) {
        path += ":";
        path += mine.option(VnString("template_path"));
    }
    return path;
}

// A running job's own submissions carry its ids.
void idsFromEnvironment(VnJob& job, const VnEnv& env) {
    // Only a negative id is replaced, so ids that the caller chose win over the environment.
    const VnString jobid = env.value(VnString("VNJOBID"));
    if (job.pid() < 0 && jobid.length() > 0) {
        job.pid(jobid.integervalue());
    }
    const VnString pgrp = env.value(VnString("VNPGRPID"));
    if (job.pgrp() < 0 && pgrp.length() > 0) {
        job.pgrp(pgrp.integervalue());
    }
}

// An empty agenda has nothing to split. Otherwise either the flag or an explicit p-agenda list is
// enough.
bool wantsSplit(VnJob& job) {
    return job.agenda().length() > 0 &&
           ((job.flags() & kPAgendaFlag) != 0 || job.p_agenda().length() > 0);
}

// Makes the p-agenda job of a job: the items that are to run first go to a
// copy of the job of their own, which the caller sends ahead of the job.
VnJob* splitPAgenda(VnJob& job) {
    // Changes the caller's job as well: the chosen items leave its agenda, and its flag is cleared
    // so that a later submission does not split it again by the flag. The new job starts as a full
    // copy, and the caller of this function owns it.
    std::unique_ptr<VnJob> first(new VnJob(job));
    first->flags(first->flags() | kPAgendaFlag);
    job.flags(job.flags() & ~kPAgendaFlag);
    VnWorkList& own = job.agenda();
    VnWorkList& theirs = first->agenda();
    if (job.p_agenda().length() == 0) {
        // One or two items all go to the p-agenda job, and the job itself is left with an empty
        // agenda.
        if (own.length() <= 2) {
            theirs.copy(own);
            own.clear();
        } else {
            // First, last and middle item: a quick look at the whole range.
            theirs.clear();
            // The order counts, because the middle is taken from what remains. Of items 1 to 10,
            // shift() takes 1 and pop() takes 10; index 8 / 2 = 4 of the rest, 2 to 9, is item 6.
            theirs.push(own.shift());
            theirs.push(own.pop());
            theirs.push(own.remove(own.length() / 2));
        }
    } else {
        theirs.copy(job.p_agenda());
        for (int i = 0; i < job.p_agenda().length(); ++i) {
            const VnString& name = job.p_agenda().get(i)->name();
            for (int k = 0; k < own.length(); ++k) {
                // Matched by name, and only the first match is removed; a name without a match
                // changes nothing in the job's agenda.
                if (own.get(k)->name() == name) {
                    // remove() hands the item over, so it has to be deleted here; the p-agenda job
                    // already has its own copy.
                    delete own.remove(k);
                    break;
                }
            }
        }
    }
    first->priority(job.p_agenda_priority() >= 1 ? job.p_agenda_priority() : -1);
    // Without a p-agenda cpu count, one cpu for each item: 3 for the first, last and middle
    // choice.
    first->cpus(first->p_agenda_cpus() >= 1 ? first->p_agenda_cpus() : first->agenda().length());
    return first.release();
}

void sayTooManyPAgendaItems(const VnJob& job, int count, int most) {
    std::fprintf(
        stderr,
        "ERROR: job (name[\"%s\"]) has requested more p-agenda items[%d] than the supervisor "
        "allows (supervisor_p_agenda_max[%d])... job NOT submitted\n",
        job.name().value(), count, most);
    std::fflush(stderr);
}

// The list sent only borrows the caller's jobs; the split-off jobs belong to
// the call.
struct SendList {
    VnJobList list;
    std::vector<std::unique_ptr<VnJob>> owned;
    // The destructor body runs before the members are destroyed, so the list lets go of the jobs
    // before `owned` frees the split-off ones. Without it, jobs of the caller would be deleted
    // with the list.
    ~SendList() { list.forget(); }
};

// Reply checks shared by the functions that look at the reply themselves:
// false (error kept) for an error reply or a refusal.
bool errorReplied(const VnMessage& reply) {
    if (reply.tag() == VnMessage::kErrorReply) {
        _vn_record_error(reply);
        return true;
    }
    if (reply.tag() == VnMessage::kRefused) {
        vnerror().copy(VnError(kAccessDenied));
        return true;
    }
    return false;
}

// One exchange whose reply needs no content: true when the conversation
// succeeded and the peer neither refused nor answered with an error.
bool plainExchange(VnApiRequest& request) {
    // The built-in checks are switched off because errorReplied() looks at the tag here and keeps
    // the error.
    request.checks = VnApiRequest::kNoChecks;
    request.examineErrors = false;
    VnMessage reply;
    return _vn_exchange(request, reply) && !errorReplied(reply);
}

}  // namespace

bool vnsubmit(VnJobList& jobs, VnJobList& submitted, unsigned char flag) {
    VnClient client;
    VnEnv env;
    VnProcessEnv::capture(env);
    const VnString path = templatePath(env);

    SendList send;
    bool haveMost = false;
    int most = 0;
    for (int i = 0; i < jobs.length(); ++i) {
        VnJob* job = jobs.get(i);
        if (job == nullptr) {
            continue;
        }
        idsFromEnvironment(*job, env);
        if (wantsSplit(*job)) {
            // The supervisor's limit is fetched at most once in a call, and only when some job is
            // to be split.
            if (!haveMost) {
                VnConfig supervisor;
                vnsupervisorconfig(supervisor);
                most = supervisor.option(VnString("supervisor_p_agenda_max")).integervalue();
                haveMost = true;
            }
            // A limit of 0 means no limit. Only an explicit list is measured, since the automatic
            // choice takes three items at most.
            if (most != 0 && job->p_agenda().length() > most) {
                sayTooManyPAgendaItems(*job, job->p_agenda().length(), most);
                // Skips just this job; the others in the list are still sent.
                continue;
            }
            VnJob* first = splitPAgenda(*job);
            // Owned from here on, because the send list only borrows it. It is pushed before its
            // origin so that it comes first in the submission.
            send.owned.emplace_back(first);
            _vn_jobinit(first, path);
            send.list.push(first);
        }
        _vn_jobinit(job, path);
        send.list.push(job);
    }

    // Comes after the preparation, so a debug submission also leaves the caller's jobs initialised
    // and split.
    if (_vn_debug_filename().length() > 0) {
        return _vn_debug_submit(send.list, submitted);
    }

    VnApiRequest request(flag != 0 ? kVnSubmitFlagged : kVnSubmit);
    request.content = &send.list;
    request.client = &client;
    request.checks = VnApiRequest::kNoChecks;
    request.examineErrors = false;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        vnerror().copy(client.error());
        return false;
    }
    if (reply.tag() == VnMessage::kErrorReply || reply.tag() == VnMessage::kRefused) {
        // A refused submission says why the way an error reply does.
        _vn_record_error(reply);
        return false;
    }
    if (reply.content() == nullptr) {
        vnerror().copy(VnError(kBlank));
        return false;
    }
    VnJobList* accepted = _vn_content_as<VnJobList>(reply);
    if (accepted == nullptr) {
        VnError error(kGeneral);
        error.set(VnString("ID"), VnString(reply.contenttype()));
        vnerror().copy(error);
        return false;
    }
    _vn_move_records(*accepted, submitted);
    return true;
}

// The jobs get ids and templates as in vnsubmit(), but no p-agenda job is split off and a debug
// file name is not consulted. `submitted` is written only after a usable reply.
bool vnsubmitgraph(VnJobGraph& graph, VnJobGraph& submitted) {
    VnEnv env;
    VnProcessEnv::capture(env);
    const VnString path = templatePath(env);
    for (int i = 0; i < graph.jobs().length(); ++i) {
        VnJobNode* node = graph.jobs().get(i);
        if (node == nullptr) {
            continue;
        }
        idsFromEnvironment(node->job(), env);
        _vn_jobinit(&node->job(), path);
    }
    VnApiRequest request(kVnSubmitGraph);
    request.content = &graph;
    request.expected = VnJobGraph::kType;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        return false;
    }
    VnJobGraph* back = _vn_content_as<VnJobGraph>(reply);
    if (back == nullptr) {
        _vn_say_unusable(request, reply);
        return false;
    }
    submitted = *back;
    return true;
}

bool vnsubmitcallback(VnCallbackList& callbacks, VnCallbackList& submitted) {
    VnApiRequest request(kVnSubmitCallback);
    request.content = &callbacks;
    return _vn_fetch_list(request, submitted);
}

bool vnsubmitpost(VnPostList& posts) {
    VnApiRequest request(kVnSubmitGraph);
    request.content = &posts;
    return plainExchange(request);
}

namespace {

// Where a variable of this class lives; false for an unknown class.
bool routeVariable(int cls, bool workersToo, VnApiRequest& request, VnClient& client) {
    // Job and global variables keep the request's default peer. Host and scoped ones go to the
    // worker when `workersToo` is set; deletion passes false, so its requests all stay with the
    // default peer.
    switch (cls) {
        case kVnVarJob:
        case kVnVarGlobal:
            return true;
        case kVnVarHost:
        case kVnVarScoped:
            if (workersToo) {
                const VnString& worker = client.config().worker_address();
                request.peer = VnApiRequest::kWorker;
                request.host = worker.length() > 0 ? worker : VnString("127.0.0.1");
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

bool vnsetvariable(VnVariable& variable) {
    // A negative id stands for the running job. Outside of one, vnjobid() prints its error line
    // and the id becomes 0.
    if (variable.pid() < 0) {
        variable.pid(vnjobid());
    }
    VnClient client;
    VnApiRequest request(kVnSetVariable);
    if (!routeVariable(variable.cls(), true, request, client)) {
        std::fputs("unidentified type!!!\n", stdout);
        std::fflush(stdout);
        return false;
    }
    request.client = &client;
    request.content = &variable;
    return plainExchange(request);
}

bool vngetvariable(VnVariableId& id, VnVariable& out) {
    if (id.pid() < 0) {
        id.pid(vnjobid());
    }
    VnClient client;
    VnApiRequest request(kVnGetVariable);
    if (!routeVariable(id.cls(), true, request, client)) {
        return false;
    }
    request.client = &client;
    request.content = &id;
    request.checks = VnApiRequest::kNoChecks;
    request.examineErrors = false;
    VnMessage reply;
    // An error reply or a refusal is kept in vnerror(). `out` is left alone on each failing path.
    if (!_vn_exchange(request, reply) || errorReplied(reply)) {
        return false;
    }
    VnVariable* got = _vn_content_as<VnVariable>(reply);
    if (got == nullptr) {
        return false;
    }
    // The variable found belongs to the reply, which ends with this function, so its contents are
    // copied out.
    out.copy(*got);
    return true;
}

bool vndeletevariable(VnVariableId& id) {
    if (id.pid() < 0) {
        id.pid(vnjobid());
    }
    VnClient client;
    VnApiRequest request(kVnDeleteVariable);
    if (!routeVariable(id.cls(), false, request, client)) {
        return false;
    }
    request.client = &client;
    request.content = &id;
    return plainExchange(request);
}

// Works recursively: a leaf gives its value and a line feed, a container gives a line feed and
// then its children, each indented by three spaces per level. A list of "a" and "b" at depth 0
// becomes an empty line, then "0: a" and "1: b".
VnString _pack(const _vn_package_pack* node, int depth) {
    VnString out;
    // No tree (an empty text) renders like a node without value.
    if (node == nullptr) {
        out += "\n";
        return out;
    }
    if (node->count <= 0 || node->children == nullptr) {
        if (node->value != nullptr) {
            out.copy(node->value, node->value_len);
        }
        out += "\n";
        return out;
    }
    const _vn_package_pack* first = node->children[0];
    // The first child decides for the whole container. If it has a name, the children are labelled
    // by name, and one without a name gets an empty label; otherwise the labels are positions from
    // 0.
    const bool hash = first != nullptr && first->name != nullptr && first->name_len > 0;
    out += "\n";
    for (int i = 0; i < node->count; ++i) {
        const _vn_package_pack* child = node->children[i];
        for (int d = 0; d < depth; ++d) {
            out += "   ";
        }
        if (hash) {
            if (child != nullptr && child->name != nullptr) {
                VnString label;
                label.copy(child->name, child->name_len);
                out += label;
            }
        } else {
            out += i;
        }
        out += ": ";
        // A nested container starts with a line feed, so its children begin on the line below
        // their label.
        out += _pack(child, depth + 1);
    }
    return out;
}

VnString vndecodepackage(const VnString& text) {
    _vn_package_pack* tree = vn_package_expand(text.value());
    VnString out = _pack(tree, 0);
    // The rendered text holds its own copies of the names and values, so the tree can go before it
    // is returned.
    vn_package_destroy(tree);
    return out;
}

VnString vndecodepackagexml(const VnString& text) {
    _vn_package_pack* tree = vn_package_expand(text.value());
    const char* xml = vn_package_xml_compact(tree);
    // The text belongs to the tree's thread state: copy it before freeing.
    VnString out(xml != nullptr ? xml : "");
    vn_package_destroy(tree);
    return out;
}
