/*
 * Tests listing, examining, creating, measuring and removing directories against real trees in
 * scratch folders. Trees are built with plain system calls and results are mostly checked the same
 * way, so the class is not measured by itself alone. Symbolic links get special attention: the
 * examinations look through them, while removal and size do not. The working folder and the umask
 * belong to the whole process, so tests that change them save the old value first and put it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "ScratchDir.h"
#include "core/VnDir.h"
#include "core/VnFile.h"

namespace {

// Gives the permission bits of the entry itself, without following a link. A failed lstat() gives
// 0, which differs from each mode the tests expect.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(VnDir, ListsEntriesOnce) {
    ScratchDir dir;
    dir.put("a", "1");
    dir.put("b", "22");
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    VnDir d(VnString(dir.path().c_str()));
    EXPECT_EQ(d.type(), 78);
    EXPECT_EQ(d.dir().str(), dir.path());
    // Directory entries come in no fixed order, so they are compared as a set. A set would hide
    // repeated names, but the length of 5 checked below rules them out.
    std::set<std::string> names;
    for (int i = 0; i < d.length(); ++i) {
        names.insert(d.get(i)->str());
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a", "b", "sub"}));
    // An index outside the list gives a null pointer at both ends, not an error.
    EXPECT_EQ(d.get(-1), nullptr);
    EXPECT_EQ(d.get(d.length()), nullptr);

    dir.put("later", "");
    EXPECT_EQ(d.length(), 5);  // read at construction only

    VnDir missing(dir.vfile("missing"));
    EXPECT_EQ(missing.length(), 0);
    EXPECT_EQ(missing.get(0), nullptr);
}

TEST(VnDir, Examinations) {
    ScratchDir dir;
    dir.put("file", "x");
    ASSERT_EQ(::mkdir(dir.file("d").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(dir.file("d").c_str(), dir.file("linkdir").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("file").c_str(), dir.file("linkfile").c_str()), 0);
    // isdir and isfile follow a link to its target, islink looks at the link itself. A link to a
    // directory is therefore both a directory and a link.
    struct Case {
        const char* name;
        bool isdir, isfile, islink;
    } cases[] = {
        {"file", false, true, false},     {"d", true, false, false},
        {"linkdir", true, false, true},   {"linkfile", false, true, true},
        {"missing", false, false, false},
    };
    for (const Case& c : cases) {
        const VnString p = dir.vfile(c.name);
        EXPECT_EQ(VnDir::isdir(p), c.isdir) << c.name;
        EXPECT_EQ(VnDir::isfile(p), c.isfile) << c.name;
        EXPECT_EQ(VnDir::islink(p), c.islink) << c.name;
    }
    EXPECT_FALSE(VnDir::fullaccess(dir.vfile("d")));
    // The mode is set with chmod() because mkdir() would have the umask taken off it. With 0755,
    // group and others lack write access, so the check before this one fails.
    ASSERT_EQ(::chmod(dir.file("d").c_str(), 0777), 0);
    EXPECT_TRUE(VnDir::fullaccess(dir.vfile("d")));
    EXPECT_FALSE(VnDir::fullaccess(dir.vfile("missing")));
    EXPECT_FALSE(VnDir::chdir(dir.vfile("d")));
}

TEST(VnDir, MakeSetsTheModeOnlyOnNewDirectories) {
    ScratchDir dir;
    // With this mask a plain mkdir() of 0777 would give 0755. Finding 0777 below shows that make()
    // sets the full mode regardless of the mask.
    const mode_t old = ::umask(022);
    VnDir fresh(dir.vfile("fresh"));
    EXPECT_TRUE(fresh.make(0700));  // the argument is not used
    EXPECT_EQ(modeOf(dir.file("fresh")), 0777u);

    ASSERT_EQ(::mkdir(dir.file("existing").c_str(), 0750), 0);
    VnDir existing(dir.vfile("existing"));
    // On a single directory make() returns false if it already exists. The form that takes a path
    // returns true in that case, as the call on existing/a further down shows.
    EXPECT_FALSE(existing.make(0777));
    EXPECT_EQ(modeOf(dir.file("existing")), 0750u);

    // Along a path: missing parts are made, existing ones keep their mode.
    EXPECT_TRUE(VnDir::make(VnString((dir.path() + "/existing//a/b/").c_str()), 0));
    EXPECT_EQ(modeOf(dir.file("existing")), 0750u);
    EXPECT_EQ(modeOf(dir.file("existing/a")), 0777u);
    EXPECT_EQ(modeOf(dir.file("existing/a/b")), 0777u);
    EXPECT_TRUE(VnDir::make(VnString((dir.path() + "/existing/a").c_str()), 0));

    // A file in the way stops it.
    dir.put("plain", "");
    EXPECT_FALSE(VnDir::make(VnString((dir.path() + "/plain/sub").c_str()), 0));
    // An empty path gives false, as there is nothing to create.
    EXPECT_FALSE(VnDir::make(VnString(), 0));
    ::umask(old);

    // A relative path is made below the working folder.
    char cwd[4096];
    // The working folder must be restored at the end, since later tests in this process would
    // otherwise run inside the scratch folder.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_TRUE(VnDir::make(VnString("rel/x"), 0));
    EXPECT_TRUE(VnDir::isdir(dir.vfile("rel/x")));
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST(VnDir, RemoveTakesTheTreeButNotLinkTargets) {
    // Holds the targets of the links in the tree below. It is a separate folder so that anything
    // missing from it afterwards can only have been reached through a link.
    ScratchDir outside;
    outside.put("keep", "precious");
    ASSERT_EQ(::mkdir(outside.file("keepdir").c_str(), 0700), 0);
    outside.put("keepdir/inner", "also precious");

    ScratchDir dir;
    const std::string root = dir.file("tree");
    ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/a/b").c_str(), 0700), 0);
    dir.put("tree/a/b/deep", "x");
    dir.put("tree/top", "y");
    ASSERT_EQ(::symlink(outside.path().c_str(), (root + "/a/to-outside").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("keep").c_str(), (root + "/to-file").c_str()), 0);
    // A fifo is neither a file, a directory nor a link. It has to be removed too, because a
    // directory that still holds an entry cannot be deleted.
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);

    EXPECT_TRUE(VnDir(VnString(root.c_str())).remove());
    EXPECT_FALSE(VnDir::isdir(VnString(root.c_str())));
    EXPECT_FALSE(VnDir::islink(VnString(root.c_str())));
    EXPECT_EQ(outside.get("keep"), "precious");
    EXPECT_EQ(outside.get("keepdir/inner"), "also precious");

    // A link given as the tree itself is left alone, and so is its target.
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("alias").c_str()), 0);
    EXPECT_TRUE(VnDir(dir.vfile("alias")).remove());
    EXPECT_EQ(outside.get("keep"), "precious");

    // A tree that does not exist counts as removed.
    EXPECT_TRUE(VnDir(dir.vfile("missing")).remove());
}

TEST(VnDir, SizeCountsFilesAndDirectoriesNotLinks) {
    ScratchDir dir;
    dir.put("a", std::string(1000, 'a'));
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    dir.put("sub/b", std::string(234, 'b'));
    ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("sub/link").c_str()), 0);
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("sub").c_str(), &st), 0);
    // The size of a directory entry depends on the file system, so it is measured here and not
    // written as a number.
    const long long subOwn = st.st_size;
    // The starting directory does not count itself, and the link adds nothing, which leaves the
    // 234 bytes of b. Measured from the parent, sub does add its own size to the 1000 + 234 bytes
    // of the files.
    EXPECT_EQ(VnDir::size(dir.vfile("sub")), 234);
    EXPECT_EQ(VnDir::size(VnString(dir.path().c_str())), 1000 + 234 + subOwn);
    EXPECT_EQ(VnDir::size(dir.vfile("missing")), 0);
    // A path that names a file gives 0 and not the file's size, as only directories are walked.
    EXPECT_EQ(VnDir::size(dir.vfile("a")), 0);
}

TEST(VnDir, DeepTreesStayBounded) {
    ScratchDir dir;
    std::string path = dir.file("deep");
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    // Deeper than the walk limit: built with relative steps to stay within
    // PATH_MAX.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(path.c_str()), 0);
    // Goes 20 levels past the limit, so the leaf file ends up where the walk does not reach it.
    for (int i = 0; i < VnDir::kMaxDepth + 20; ++i) {
        ASSERT_EQ(::mkdir("d", 0700), 0);
        ASSERT_EQ(::chdir("d"), 0);
    }
    FILE* f = std::fopen("leaf", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("leaf", f);
    std::fclose(f);
    ASSERT_EQ(::chdir(cwd), 0);

    // Only a positive total is asked for, because the sizes of the directories within the limit
    // vary between file systems.
    EXPECT_GT(VnDir::size(VnString(path.c_str())), 0);
    // The result is true even though part of the tree stays behind, so a caller who needs the
    // folder gone has to check for it afterwards.
    EXPECT_TRUE(VnDir(VnString(path.c_str())).remove());
    // The part beyond the limit is left in place, and so are the folders
    // holding it.
    EXPECT_TRUE(VnDir::isdir(VnString(path.c_str())));
    // remove() cannot clear this tree, so the shell does. The quotes keep a path with blanks in
    // one piece.
    ASSERT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
}

}  // namespace
