/*
 * Exercises the process-wide cache registry, which finds entries by category and name, and the
 * text entry that holds its content both in memory and in a file. The registry tests put counting
 * entries in and read from their counters what the registry called; failed look-ups are told apart
 * by the message that failureOf returns. The text entry tests work on real files, and compare the
 * size of the memory copy with what is on disk to see which of the two a call used.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "FailureCapture.h"
#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "cache/CacheManager.h"
#include "cache/TextFileCacheable.h"
#include "config/Constants.h"
#include "exception/AssertionFailureError.h"

namespace {

using vntest::failureOf;

using cache::CacheManager;

// Counts the calls that reach the hooks behind free() and update(). Entries that share one `order`
// vector also record the sequence in which they were freed.
class CountingCacheable : public cache::ICacheable {
public:
    int frees = 0;
    int updates = 0;
    // Not owned; null means that only the count is kept.
    std::vector<QString>* order = nullptr;
    QString name;

protected:
    void update_() override { ++updates; }
    void free_() override {
        ++frees;
        if (order) {
            order->push_back(name);
        }
    }
};

// A second type without behaviour, needed to make the typed look-up cacheAs meet an entry of the
// wrong type.
class OtherCacheable : public cache::ICacheable {
protected:
    void update_() override {}
    void free_() override {}
};

// The registry lives for the whole binary; each test uses its own category.
class CacheManagerTest : public ::testing::Test {
protected:
    vntest::QuietStdout quiet_;
};

TEST_F(CacheManagerTest, LookUpFailuresNameTheMissingPart) {
    // A category of this round's own: the one of an earlier round in this
    // process is still there.
    static int round = 0;
    // The first round uses a1-1, a repeat in the same process a1-2, so the category is missing
    // again each time.
    const QString a1 = QStringLiteral("a1-%1").arg(++round);
    auto verbose = vntest::recorderFor(logging::logLevelVerbose);
    // Drops what earlier tests logged, so that the message found below comes from this look-up.
    verbose->clear();
    EXPECT_EQ(failureOf([&a1] { CacheManager::cache(a1, "b"); }),
              QStringLiteral("CacheManager does not contain category '%1'").arg(a1));
    EXPECT_TRUE(verbose->messages().contains(
        QStringLiteral("Category \"%1\" missing from cacheManager").arg(a1)))
        << verbose->messages().join("|").toStdString();

    // With the category present the same look-up gets one step further and names the missing cache
    // instead.
    CacheManager::addCache(a1, "c", std::make_shared<CountingCacheable>());
    EXPECT_EQ(failureOf([&a1] { CacheManager::cache(a1, "b"); }),
              QStringLiteral("CacheManager category '%1' does not contain cache 'b'").arg(a1));
    EXPECT_NE(CacheManager::cache(a1, "c"), nullptr);
}

TEST_F(CacheManagerTest, AddRefusesNullBeforeStoringAnything) {
    EXPECT_EQ(failureOf([] { CacheManager::addCache("a2", "n", nullptr); }),
              "Attempting to add cache 'n' but it is invalid");
    EXPECT_FALSE(CacheManager::contains("a2", "n"));
    // The message names the category and not the cache, which shows that the refused add did not
    // even create 'a2'.
    EXPECT_EQ(failureOf([] { CacheManager::cache("a2", "n"); }),
              "CacheManager does not contain category 'a2'");
}

TEST_F(CacheManagerTest, AddReplacesAndReleasesTheOldEntry) {
    auto first = std::make_shared<CountingCacheable>();
    std::weak_ptr<CountingCacheable> watch = first;
    CacheManager::addCache("a3", "x", first);
    // Leaves the registry as the only owner, so `watch` expires exactly when the registry lets the
    // entry go.
    first.reset();
    EXPECT_FALSE(watch.expired());  // the registry shares it
    auto second = std::make_shared<CountingCacheable>();
    CacheManager::addCache("a3", "x", second);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(CacheManager::cache("a3", "x"), second);
    EXPECT_EQ(CacheManager::cacheAs<CountingCacheable>("a3", "x"), second);
    // A wrong type is an assertion failure, not a null pointer that the caller would have to
    // check.
    EXPECT_EQ(failureOf([] { CacheManager::cacheAs<OtherCacheable>("a3", "x"); }),
              "CacheManager entry a3::x is not of the requested type");
}

TEST_F(CacheManagerTest, FreeKeepsEntriesAndIgnoresMissingOnes) {
    std::vector<QString> order;
    std::vector<std::shared_ptr<CountingCacheable>> entries;
    // The names are added unsorted, so that the check further down can tell name order from
    // insertion order.
    for (const char* name : {"m", "b", "z"}) {
        auto entry = std::make_shared<CountingCacheable>();
        entry->order = &order;
        entry->name = name;
        entries.push_back(entry);
        CacheManager::addCache("a4", name, entry);
    }
    CacheManager::free("a4", "b");
    EXPECT_EQ(entries[1]->frees, 1);
    EXPECT_TRUE(CacheManager::contains("a4", "b"));

    // The single free has already recorded "b"; without this the vector would end as b, b, m, z.
    order.clear();
    CacheManager::free("a4");
    EXPECT_EQ(order, (std::vector<QString>{"b", "m", "z"}));  // ascending names
    EXPECT_TRUE(CacheManager::contains("a4", "m"));

    // free() passes over an unknown category or name, where cache() and clear() fail on an unknown
    // category; the checks after these calls show that no entry came into being either.
    EXPECT_NO_THROW(CacheManager::free("x-missing", "y"));
    EXPECT_NO_THROW(CacheManager::free("x-missing"));
    EXPECT_NO_THROW(CacheManager::free("a4", "missing"));
    EXPECT_FALSE(CacheManager::contains("x-missing", "y"));
    EXPECT_FALSE(CacheManager::contains("a4", "missing"));
}

// `entry` is held here as well, so its count can be read after the registry has dropped it. The
// look-up that follows complains about the cache and not the category, which is how the test sees
// that the category stayed.
TEST_F(CacheManagerTest, ClearFreesEmptiesAndKeepsTheCategory) {
    auto entry = std::make_shared<CountingCacheable>();
    CacheManager::addCache("a5", "c", entry);
    CacheManager::clear("a5");
    EXPECT_EQ(entry->frees, 1);
    EXPECT_FALSE(CacheManager::contains("a5", "c"));
    EXPECT_EQ(failureOf([] { CacheManager::cache("a5", "c"); }),
              "CacheManager category 'a5' does not contain cache 'c'");
    EXPECT_EQ(failureOf([] { CacheManager::clear("x-never"); }),
              "CacheManager does not contain category 'x-never'");
}

// The exception leaves cache() in the middle of a look-up, so the lock has to be released by
// unwinding for the add after it to get through.
TEST_F(CacheManagerTest, FailedAssertionReleasesTheLock) {
    EXPECT_THROW(CacheManager::cache("a6-missing", "b"), exception::AssertionFailureError);
    // A stuck mutex would hang here.
    CacheManager::addCache("a6", "b", std::make_shared<CountingCacheable>());
    EXPECT_TRUE(CacheManager::contains("a6", "b"));
}

// Threads 0 and 2 write to a7-0, threads 1 and 3 to a7-1, all with the same ten names n0 to n9, so
// that replacing, looking up and freeing collide. Beyond the two checks at the end, the test
// passes by finishing: a deadlock would hang it, and an exception leaving a thread function would
// end the process.
TEST_F(CacheManagerTest, ConcurrentUseFromManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                const QString name = QStringLiteral("n%1").arg(i % 10);
                CacheManager::addCache(QStringLiteral("a7-%1").arg(t % 2), name,
                                       std::make_shared<CountingCacheable>());
                // Threads 1 and 3 ask here about a category they never write and that may not
                // exist yet; contains() answers false for that.
                CacheManager::contains("a7-0", name);
                CacheManager::free(QStringLiteral("a7-%1").arg(t % 2));
            }
        });
    }
    for (auto& thread : threads) {
        // The checks need all writers done, and destroying a std::thread that was not joined ends
        // the process.
        thread.join();
    }
    EXPECT_TRUE(CacheManager::contains("a7-0", "n9"));
    EXPECT_TRUE(CacheManager::contains("a7-1", "n0"));
}

// Gives each test a directory of its own, which QTemporaryDir removes together with the fixture.
class TextFileCacheableTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(TextFileCacheableTest, WritesFreesAndReadsBack) {
    ASSERT_TRUE(dir_.isValid());
    cache::pack::TextFileCacheable entry(path("log.txt"), "ab");
    EXPECT_EQ(QFileInfo(path("log.txt")).size(), 2);
    EXPECT_EQ(entry.size(), 2);
    // free() drops the memory copy and leaves the file. size() looks at memory alone and gives 0,
    // until text() has read the two characters back.
    entry.free();
    EXPECT_EQ(entry.size(), 0);
    EXPECT_EQ(entry.text(), "ab");
    EXPECT_EQ(entry.size(), 2);
    EXPECT_EQ(entry.filename(), path("log.txt"));
}

// text() reports the missing file although "ab" was never freed, and the report then sticks: the
// file that returns with "new" is not read until free() is called.
TEST_F(TextFileCacheableTest, MissingFileIsReportedInTheText) {
    cache::pack::TextFileCacheable entry(path("gone.txt"), "ab");
    ASSERT_TRUE(QFile::remove(path("gone.txt")));
    const QString missing = QStringLiteral("Cache file missing (%1)").arg(path("gone.txt"));
    EXPECT_EQ(entry.text(), missing);
    QFile back(path("gone.txt"));
    ASSERT_TRUE(back.open(QIODevice::WriteOnly));
    back.write("new");
    // Closing flushes the bytes, so that a later read finds "new" in the file.
    back.close();
    EXPECT_EQ(entry.text(), missing);  // until the next free
    entry.free();
    EXPECT_EQ(entry.text(), "new");
}

// Of the five characters a, b, NUL, c, d only the two before the NUL reach the file, so the read
// after free() gives "ab".
TEST_F(TextFileCacheableTest, TextStopsAtANulCharacter) {
    const QString text = QString("ab") + QChar(0) + "cd";
    cache::pack::TextFileCacheable entry(path("nul.txt"), text);
    EXPECT_EQ(QFileInfo(path("nul.txt")).size(), 2);
    entry.free();
    EXPECT_EQ(entry.text(), "ab");

    QFile raw(path("raw.txt"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(QByteArray("xy\0z", 4));
    raw.close();
    cache::pack::TextFileCacheable other(path("other.txt"), "");
    EXPECT_EQ(other.text(), "");  // empty memory copy re-reads an empty file
}

// size() counts characters and not bytes: this text has 14 characters but takes 18 bytes as UTF-8.
TEST_F(TextFileCacheableTest, Utf8RoundTripUpdateAndCopies) {
    const QString text = QString::fromUtf8("Größe ☃\nline 2");
    cache::pack::TextFileCacheable entry(path("u.txt"), text);
    cache::pack::TextFileCacheable copy = entry;  // copies both members
    entry.free();
    EXPECT_EQ(entry.text(), text);
    EXPECT_EQ(copy.size(), text.size());
    ASSERT_TRUE(QFile::remove(path("u.txt")));
    // Both objects name the same file, so writing from the copy restores what `entry` reads after
    // its second free.
    copy.update();  // writes the memory copy again
    entry.free();
    EXPECT_EQ(entry.text(), text);
}

// Both checks throw from the constructor, so a FAIL() is reached just when its check did not fire.
TEST_F(TextFileCacheableTest, ConstructionChecks) {
    vntest::QuietStdout quiet;
    try {
        cache::pack::TextFileCacheable entry("", "x");
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), "Empty filename passed to TextFileCacheable");
    }
    try {
        cache::pack::TextFileCacheable entry;
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(),
                  "TextFileCacheable default ctor used when it shouldn't be");
    }
}

// The failed write does not throw: the four characters of "kept" stay in memory, while text()
// reports the file as missing.
TEST_F(TextFileCacheableTest, UnwritableFileKeepsTheMemoryCopy) {
    cache::pack::TextFileCacheable entry(path("no/such/dir/x.txt"), "kept");
    EXPECT_EQ(entry.size(), 4);
    EXPECT_EQ(entry.text(),
              QStringLiteral("Cache file missing (%1)").arg(path("no/such/dir/x.txt")));
}

}  // namespace
