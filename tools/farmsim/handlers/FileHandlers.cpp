// Files the supervisor serves, and the listeners that wait for events.
#include <string>

#include "core/VnFile.h"
#include "core/VnFileList.h"
#include "core/VnMessage.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "farmsim/handlers/NewestRecords.h"
#include "model/VnPost.h"

namespace {

// Listeners register with tag 1100, whose handler the job graphs share
// (FarmBook::listen); the outcome comes back with 1102.
void listFiles(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnStringList* names = new VnStringList();
    reply.content(names);
    for (const auto& f : sim.ext<FarmBook>().files) {
        names->push(new VnString(f.first.c_str()));
    }
}

void put32(std::string& out, std::size_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xff);
    }
}

void putString(std::string& out, int id, const std::string& text) {
    out += static_cast<char>((id >> 8) & 0xff);
    out += static_cast<char>(id & 0xff);
    out += '\0';
    out += static_cast<char>(VnPack::kString);
    put32(out, text.size());
    out += text;
}

// A file record for served text. VnFile is filled from disk or from the
// wire only, so the record is read from its own packed form: name (field 0),
// source (field 2) and data (field 1).
VnFile* fileRecord(const std::string& name, const std::string& text) {
    std::string bytes;
    put32(bytes, 1);
    putString(bytes, 0, name);
    putString(bytes, 2, "/var/spool/vn/files/" + name);
    putString(bytes, 1, text);
    VnFile* file = new VnFile();
    file->unpack(bytes.data(), static_cast<int>(bytes.size()));
    return file;
}

void getFiles(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnStringList* names = request.contenttype() == VnStringList::kType
                                    ? dynamic_cast<const VnStringList*>(request.content())
                                    : nullptr;
    if (names == nullptr || names->length() == 0) {
        sim.errorReply(reply, "no file named");
        return;
    }
    const FarmBook& book = sim.ext<FarmBook>();
    for (int i = 0; i < names->length(); ++i) {
        const VnString* n = names->get(i);
        if (n == nullptr || book.files.count(n->value()) == 0) {
            sim.errorReply(reply, "no such file");
            return;
        }
    }
    VnFileList* files = new VnFileList();
    reply.content(files);
    for (int i = 0; i < names->length(); ++i) {
        const std::string name = names->get(i)->value();
        files->push(fileRecord(name, book.files.at(name)));
    }
}

void waitDone(FarmSim& sim, VnMessage& request, VnMessage&, const FarmSimPeer&) {
    const VnPost* post = request.contenttype() == VnPost::kType
                             ? dynamic_cast<const VnPost*>(request.content())
                             : nullptr;
    _farmsim_note(sim.ext<FarmBook>().waitOutcomes,
                  post != nullptr ? post->triggers().value() : "");
}

}  // namespace

FARMSIM_HANDLER(kVnListFiles, listFiles)
FARMSIM_HANDLER(kVnGetFiles, getFiles)
FARMSIM_HANDLER(kVnWaitDone, waitDone)
