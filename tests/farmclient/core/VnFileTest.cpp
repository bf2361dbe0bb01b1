/*
 * Checks the static file helpers of VnFile on real files in a scratch folder, then VnFile as a
 * record that reads a file and is packed and unpacked. The helper tests move from path text and
 * unique names to reading, writing and removing, and then to the awkward cases: FIFOs, links and
 * files of another user. ScratchDir supplies the folder, and its put() and get() set up and check
 * contents apart from the call under test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"
#include "core/VnFile.h"
#include "core/VnFileList.h"

namespace {

TEST(VnFileNames, FilenameAndDirbase) {
    // Both functions split at the last slash and drop it: "//x" gives "x" and "/", while "/a"
    // gives an empty folder, the same as a name without a slash. A trailing slash leaves the file
    // name empty.
    struct Case {
        const char* path;
        const char* filename;
        const char* dirbase;
    } cases[] = {
        {"a/b/c", "c", "a/b"}, {"abc", "abc", ""}, {"a/b/", "", "a/b"}, {"/a/b", "b", "/a"},
        {"/a", "a", ""},       {"/", "", ""},      {"", "", ""},        {"//x", "x", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VnFile::filename(VnString(c.path)).str(), c.filename) << c.path;
        EXPECT_EQ(VnFile::dirbase(VnString(c.path)).str(), c.dirbase) << c.path;
    }
}

TEST(VnFileNames, UniqueFileCountsUp) {
    const std::string pid = std::to_string(::getpid());
    const std::string first = VnFile::uniquefile().str();
    const std::string second = VnFile::uniquefile().str();
    const std::string head = "vorn" + pid + "u";
    ASSERT_EQ(first.rfind(head, 0), 0u) << first;
    ASSERT_EQ(second.rfind(head, 0), 0u) << second;
    // The counter may already have moved in this process, so its value is read from the first name
    // and not assumed; stoi() stops at the dot of ".tmp".
    const int n = std::stoi(first.substr(head.size()));
    EXPECT_EQ(first, head + std::to_string(n) + ".tmp");
    EXPECT_EQ(second, head + std::to_string(n + 1) + ".tmp");
}

TEST(VnFileNames, UniqueFilesStayUniqueAcrossThreads) {
    std::vector<std::vector<std::string>> names(4);
    std::vector<std::thread> threads;
    for (auto& list : names) {
        threads.emplace_back([&list] {
            for (int i = 0; i < 500; ++i) {
                list.push_back(VnFile::uniquefile().str());
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::set<std::string> all;
    for (const auto& list : names) {
        all.insert(list.begin(), list.end());
    }
    // A set drops duplicates, so 4 lists of 500 names reach 2000 entries only when no name was
    // handed out twice.
    EXPECT_EQ(all.size(), 2000u);
}

TEST(VnFile, LoadPos) {
    ScratchDir dir;
    dir.put("ten", "0123456789");
    // A negative position counts from the end and stops at the start of the file, so -20 of 10
    // bytes begins at 0; a count of -1 reads to the end. The result is the position after the
    // bytes read, 2 + 3 = 5, or -1 when the end came before the count was met: 7 and 3 give 10, 8
    // and 3 give -1.
    struct Case {
        int pos;
        int count;
        const char* bytes;
        int result;
    } cases[] = {
        {-4, -1, "6789", -1}, {2, 3, "234", 5}, {-20, 3, "012", 3}, {0, -1, "0123456789", -1},
        {7, 3, "789", 10},    {8, 3, "89", -1}, {0, 0, "", 0},      {12, 2, "", -1},
        {-1, 1, "9", 10},
    };
    for (const Case& c : cases) {
        // The leading mark shows that the bytes are appended to what the string already holds.
        VnString out(">");
        EXPECT_EQ(VnFile::loadpos(dir.vfile("ten"), c.pos, c.count, out), c.result)
            << c.pos << "," << c.count;
        EXPECT_EQ(out.str(), std::string(">") + c.bytes) << c.pos << "," << c.count;
    }
    // A result of -1 also stands for a missing file or a folder; the output then keeps its text.
    VnString out("keep");
    EXPECT_EQ(VnFile::loadpos(dir.vfile("missing"), 0, out), -1);
    EXPECT_EQ(VnFile::loadpos(VnString(dir.path().c_str()), 0, out), -1);  // a folder
    EXPECT_EQ(out.str(), "keep");

    dir.put("bin", std::string("\x41\xFF\x42", 3));
    VnString bin;
    EXPECT_EQ(VnFile::loadpos(dir.vfile("bin"), 0, bin), -1);
    EXPECT_EQ(bin.str(), std::string("\x41\xFF\x42", 3));
    EXPECT_EQ(bin.length(), 3);
}

TEST(VnFile, SaveLoadAppend) {
    ScratchDir dir;
    const VnString path = dir.vfile("f");
    EXPECT_FALSE(VnFile::exists(path));
    // Size and time are 0 for a missing file, so size() alone cannot tell it from an empty one;
    // exists() can.
    EXPECT_EQ(VnFile::size(path), 0);
    EXPECT_EQ(VnFile::modified(path), 0);
    EXPECT_EQ(VnFile::load(path).str(), "");

    // The zero byte in the middle would cut the data to one byte if it were handled as a C string,
    // hence the explicit length.
    const std::string bytes("a\0b\xFF", 4);
    ASSERT_TRUE(VnFile::save(path, VnString(bytes.data(), 4)));
    EXPECT_TRUE(VnFile::exists(path));
    EXPECT_EQ(VnFile::size(path), 4);
    EXPECT_GT(VnFile::modified(path), 0);
    EXPECT_EQ(VnFile::load(path).str(), bytes);

    VnFile::append(path, VnString("tail"));
    EXPECT_EQ(dir.get("f"), bytes + "tail");
    // Five bytes go over a file of eight, so save() has to cut off the old rest.
    ASSERT_TRUE(VnFile::save(path, VnString("short")));
    EXPECT_EQ(dir.get("f"), "short");

    VnFile::append(dir.vfile("new"), VnString("x"));
    EXPECT_EQ(dir.get("new"), "x");
    VnFile::append(dir.vfile("no/such/dir"), VnString("x"));  // silent

    EXPECT_FALSE(VnFile::save(dir.vfile("no/such/dir"), VnString("x")));
    // A folder does not count as an existing file, and loading it gives an empty text like a
    // missing path.
    EXPECT_FALSE(VnFile::exists(VnString(dir.path().c_str())));
    EXPECT_EQ(VnFile::load(VnString(dir.path().c_str())).str(), "");

    // A large file loads completely (read in chunks).
    std::string big(300000, 'z');
    big[123456] = '\0';
    dir.put("big", big);
    EXPECT_EQ(VnFile::load(dir.vfile("big")).str(), big);
}

TEST(VnFile, TouchWritableRemoveChmod) {
    ScratchDir dir;
    const VnString path = dir.vfile("t");
    EXPECT_TRUE(VnFile::touch(path));
    EXPECT_TRUE(VnFile::exists(path));
    EXPECT_EQ(VnFile::size(path), 0);
    dir.put("t", "content");
    EXPECT_TRUE(VnFile::touch(path));
    EXPECT_EQ(dir.get("t"), "content");  // touching keeps the content

    EXPECT_TRUE(VnFile::chmod(path, 0640));
    struct stat st;
    ASSERT_EQ(::stat(dir.file("t").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(VnFile::chown(path, ::geteuid(), ::getegid()));

    EXPECT_TRUE(VnFile::writable(dir.vfile("w")));
    // writable() creates a missing file as a side effect, so asking is not a pure query.
    EXPECT_TRUE(VnFile::exists(dir.vfile("w")));
    EXPECT_FALSE(VnFile::writable(dir.vfile("no/w")));

    EXPECT_TRUE(VnFile::remove(path));
    EXPECT_FALSE(VnFile::exists(path));
    EXPECT_FALSE(VnFile::remove(path));
    EXPECT_FALSE(VnFile::chmod(path, 0600));
    EXPECT_FALSE(VnFile::hidden(path));
    EXPECT_FALSE(VnFile::clearhidden(path));
}

TEST(VnFile, FifoNeverBlocks) {
    ScratchDir dir;
    // A plain open of a FIFO waits until the other end is opened, and nobody opens it here. The
    // calls must therefore refuse it or open it without waiting.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const VnString fifo = dir.vfile("fifo");
    EXPECT_FALSE(VnFile::exists(fifo));
    EXPECT_EQ(VnFile::load(fifo).str(), "");
    VnString out;
    EXPECT_EQ(VnFile::loadpos(fifo, 0, out), -1);
    EXPECT_FALSE(VnFile::writable(fifo));  // no reader
    VnFile record;
    EXPECT_FALSE(record.read(fifo));
    VnString owned;
    EXPECT_FALSE(VnFile::loadowned(fifo, owned));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(VnFile, OwnedFilesRefuseLinksAndStrangers) {
    ScratchDir dir;
    const VnString path = dir.vfile("mine");
    ASSERT_TRUE(VnFile::saveowned(path, VnString("12")));
    struct stat st;
    ASSERT_EQ(::stat(dir.file("mine").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Writing "3" over "12" without cutting the file would leave "32".
    ASSERT_TRUE(VnFile::saveowned(path, VnString("3")));  // replaces, no leftovers
    // loadowned() replaces the earlier text, where loadpos() appends.
    VnString text("before");
    ASSERT_TRUE(VnFile::loadowned(path, text));
    EXPECT_EQ(text.str(), "3");

    dir.put("target", "secret");
    // The target belongs to the same user, so the refusal must come from the link itself and not
    // from the owner of the file.
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    VnString viaLink("unchanged");
    EXPECT_FALSE(VnFile::loadowned(dir.vfile("link"), viaLink));
    EXPECT_EQ(viaLink.str(), "unchanged");
    EXPECT_FALSE(VnFile::saveowned(dir.vfile("link"), VnString("overwrite")));
    EXPECT_EQ(dir.get("target"), "secret");

    // A dangling link is not followed to create its target either.
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    EXPECT_FALSE(VnFile::saveowned(dir.vfile("dangling"), VnString("x")));
    EXPECT_FALSE(VnFile::exists(dir.vfile("nowhere")));

    // Giving a file away takes root, so other accounts skip this part. Root could normally read
    // and write the file regardless of its mode, so the refusal has to come from the owner and not
    // from file permissions.
    if (::geteuid() == 0) {
        dir.put("theirs", "7");
        ASSERT_EQ(::chown(dir.file("theirs").c_str(), 12345, 12345), 0);
        VnString theirs;
        EXPECT_FALSE(VnFile::loadowned(dir.vfile("theirs"), theirs));
        EXPECT_FALSE(VnFile::saveowned(dir.vfile("theirs"), VnString("8")));
        EXPECT_EQ(dir.get("theirs"), "7");
    }
}

TEST(VnFileRecord, ReadAndWrite) {
    ScratchDir dir;
    dir.put("job.log", std::string("line 1\n\xFFline 2\n", 15));
    VnFile f(dir.vfile("job.log"));
    EXPECT_EQ(f.name().str(), "job.log");
    EXPECT_EQ(f.source().str(), dir.file("job.log"));
    EXPECT_EQ(f.data().str(), std::string("line 1\n\xFFline 2\n", 15));

    // A missing path keeps the previous fields.
    EXPECT_FALSE(f.read(dir.vfile("missing")));
    EXPECT_EQ(f.name().str(), "job.log");
    EXPECT_EQ(f.data().length(), 15);

    ASSERT_TRUE(f.write(dir.vfile("copy")));
    EXPECT_EQ(dir.get("copy"), dir.get("job.log"));
    VnFile empty;
    EXPECT_EQ(empty.name().length(), 0);
    EXPECT_EQ(empty.data().length(), 0);
}

TEST(VnFileRecord, WireOrderIsNameSourceData) {
    ScratchDir dir;
    dir.put("n", "D");
    VnFile f(dir.vfile("n"));
    f.pack();
    const std::string src = dir.file("n");
    std::string expected("\0\0\0\1", 4);
    // Appends one string field as the stream holds it: two-byte field number, two-byte value type
    // 3, four-byte big-endian length, then the bytes. A one-byte name gives the length bytes 0, 0,
    // 0, 1.
    auto field = [&](char id, const std::string& v) {
        expected += std::string("\0", 1) + id + std::string("\0\3", 2);
        const auto n = static_cast<unsigned>(v.size());
        expected += std::string({static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                 static_cast<char>(n >> 8), static_cast<char>(n)});
        expected += v;
    };
    // The fields go out in the order 0, 2, 1, so the source precedes the data although its number
    // is higher.
    field('\0', "n");
    field('\2', src);
    field('\1', "D");
    EXPECT_EQ(std::string(f.packContents(), f.packSize()), expected);

    VnFile back;
    ASSERT_EQ(back.unpack(f.packContents(), f.packSize()), 0);
    EXPECT_EQ(back.name().str(), "n");
    EXPECT_EQ(back.source().str(), src);
    EXPECT_EQ(back.data().str(), "D");

    VnFileList list;
    list.push(new VnFile(f));
    list.packXML();
    const std::string wrapped =
        "<pack>\n" + std::string(list.packContents(), list.packSize()) + "\n</pack>";
    VnFileList listBack;
    ASSERT_EQ(listBack.unpackXML(wrapped.data(), static_cast<int>(wrapped.size())), 0);
    ASSERT_EQ(listBack.length(), 1);
    EXPECT_EQ(listBack.get(0)->source().str(), src);
    EXPECT_EQ(listBack.get(0)->data().str(), "D");
    EXPECT_EQ(list.type(), 119);
    EXPECT_EQ(list.typeXML().str(), "file_list");
    EXPECT_EQ(f.type(), 105);
    EXPECT_EQ(f.typeXML().str(), "file");
}

}  // namespace
