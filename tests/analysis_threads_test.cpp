// Analyses on several threads at once while others read the published
// context. Also built with ThreadSanitizer (SCAN_TSAN), which reports any
// race; the checks here catch what a race would do to the numbers: a result or
// a context mixed from two scans, or a context lost when its thread ends.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <scanalgo/scan_analysis.hpp>

#include "call_storage.hpp"
#include "scan_test_support.hpp"
#include "thread_owned.hpp"

namespace scanalgo {
namespace {

using scanjni::ScanCallStorage;
using scanjni::threadScanCallStorage;
using scantest::sameBits;
using scantest::sameContext;
using scantest::sameResult;

// Valgrind runs one thread at a time: fewer analyses there.
#ifdef SCAN_REDUCED_TEST_LOAD
constexpr int kAnalysesEach = 40;
#else
constexpr int kAnalysesEach = 250;
#endif

struct Expected {
    SampleVector scan;
    AlgoResult result;
    AnalysisContext context;
};

Expected analysedAlone(SampleVector scan) {
    Expected one;
    one.scan = std::move(scan);
    EXPECT_EQ(processScan(one.scan, &one.result), kDone);
    getAnalysisContext(one.context);
    return one;
}

// Distinct scans, so that a context from the wrong analysis is noticed: peaks
// in different windows at different heights, then noisy ones with a NaN or an
// infinity among the samples. The last one analysed is the published one.
std::vector<Expected> expectedAnalyses() {
    std::vector<Expected> expected;
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<double> baseline(0.0, 20000.0), height(500.0, 20000.0);
    for (int s = 0; s < 6; ++s) {
        std::vector<scantest::GaussianPeak> peaks;
        for (double centre : {40.0, 80.0, 120.0, 160.0, 200.0}) {
            if ((s + static_cast<int>(centre)) % 3 != 0) peaks.push_back({centre + s % 3, height(random), 14.0});
        }
        expected.push_back(analysedAlone(scantest::gaussianScan(baseline(random), peaks)));
    }
    std::mt19937 noiseRandom(20261223u);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    for (int i = 0; i < 12; ++i) {
        SampleVector scan = scantest::gaussianScan(500.0 * i, {{40.0 + 40.0 * (i % 5), 6000.0, 15.0}});
        for (float& sample : scan) sample += noise(noiseRandom);
        if (i % 4 == 1) scan[static_cast<std::size_t>(100 * i)] = scantest::kNaN;
        if (i % 4 == 2) scan[7] = scantest::kInf;
        expected.push_back(analysedAlone(std::move(scan)));
    }
    return expected;
}

// Each thread publishes from contexts of its own; when a thread ends, its
// analysis stays the published one unless a later analysis replaced it.
// The documented round trip through a thread's call storage gives the
// results of fresh records and keeps the storage's capacity; another thread
// has storage of its own.
TEST(ProcessScanThreads, EachThreadKeepsItsOwnCallStorage) {
    const std::vector<Expected> expected = {analysedAlone(scantest::assayScan(1000.0)),
                                            analysedAlone(scantest::assayScan(60000.0))};
    ScanCallStorage& storage = threadScanCallStorage();
    EXPECT_EQ(&storage, &threadScanCallStorage());
    const float* samples = nullptr;
    const float* display = nullptr;
    for (int round = 0; round < 3; ++round) {
        for (const Expected& one : expected) {
            storage.samples.assign(one.scan.begin(), one.scan.end());
            ASSERT_EQ(processScan(std::move(storage.samples), &storage.result), kDone);
            EXPECT_TRUE(sameResult(storage.result, one.result));
            storage.samples = std::move(storage.result.input);
            if (round > 0) {
                EXPECT_EQ(storage.samples.data(), samples) << "the samples' storage was replaced";
                EXPECT_EQ(storage.result.displayData.data(), display) << "the display curve's storage was replaced";
            }
            samples = storage.samples.data();
            display = storage.result.displayData.data();
        }
    }
    const ScanCallStorage* other = nullptr;
    std::thread([&] { other = &threadScanCallStorage(); }).join();
    EXPECT_NE(other, &storage);
}

// A thread's own object is made on its first use and ended with the thread (on
// Windows by a fiber-local storage callback, since MinGW's thread_local frees
// the storage before the destructor runs).
struct CountedObject {
    static std::atomic<int> alive;
    int uses = 0;
    CountedObject() { ++alive; }
    ~CountedObject() { --alive; }
};
std::atomic<int> CountedObject::alive{0};

TEST(ThreadOwned, EachThreadHasItsOwnObjectEndedWithTheThread) {
    CountedObject& mine = threadOwned<CountedObject>();
    ++mine.uses;
    EXPECT_EQ(&threadOwned<CountedObject>(), &mine);
    const int before = CountedObject::alive.load();
    std::thread([&] {
        CountedObject& theirs = threadOwned<CountedObject>();
        EXPECT_NE(&theirs, &mine);
        EXPECT_EQ(theirs.uses, 0);
        EXPECT_EQ(CountedObject::alive.load(), before + 1);
    }).join();
    EXPECT_EQ(CountedObject::alive.load(), before) << "the ended thread's object was not destroyed";
    EXPECT_EQ(mine.uses, 1);
}

TEST(ProcessScanThreads, AnEndedThreadsAnalysisStaysPublishedUntilReplaced) {
    const std::vector<Expected> expected = expectedAnalyses();
    ASSERT_GE(expected.size(), 5u);
    const auto analyse = [&](std::size_t s) {
        AlgoResult result;
        ASSERT_EQ(processScan(expected[s].scan, &result), kDone);
    };
    const auto published = [] {
        AnalysisContext context;
        return getAnalysisContext(context);
    };

    std::thread(analyse, 0).join();
    EXPECT_TRUE(sameContext(published(), expected[0].context)) << "the latest analysis, its thread ended";
    std::thread(analyse, 1).join();
    EXPECT_TRUE(sameContext(published(), expected[1].context)) << "a second ended thread's, replacing the first";
    analyse(2);
    EXPECT_TRUE(sameContext(published(), expected[2].context)) << "this thread's, replacing an ended thread's";

    // A thread whose analysis was overtaken before it ended leaves the later one.
    std::atomic<int> stage{0};
    std::thread overtaken([&] {
        analyse(3);
        stage = 1;
        while (stage.load() != 2) std::this_thread::yield();
    });
    while (stage.load() != 1) std::this_thread::yield();
    analyse(4);
    stage = 2;
    overtaken.join();
    EXPECT_TRUE(sameContext(published(), expected[4].context));
}

// The published context is always one whole analysis's: the one with its curve.
bool isOneWholeContext(const AnalysisContext& context, const std::vector<Expected>& expected) {
    if (context.curve.empty()) return true;  // nothing published yet
    for (const Expected& one : expected) {
        if (sameBits(context.curve, one.result.displayData)) return static_cast<bool>(sameContext(context, one.context));
    }
    return false;
}

TEST(ProcessScanThreads, ConcurrentAnalysesMatchTheScansAnalysedAloneAndPublishWholeContexts) {
    const std::vector<Expected> expected = expectedAnalyses();
    for (std::size_t a = 0; a < expected.size(); ++a) {
        for (std::size_t b = a + 1; b < expected.size(); ++b) {
            ASSERT_FALSE(sameBits(expected[a].context.curve, expected[b].context.curve)) << a << " and " << b;
        }
    }

    constexpr int kAnalysers = 4;
    constexpr int kReaders = 2;
    std::atomic<int> ready{0};
    std::atomic<int> running{kAnalysers};
    std::atomic<int> wrongResults{0};
    std::atomic<int> inconsistentContexts{0};
    std::atomic<int> reads{0};
    std::vector<std::string> firstProblem(kAnalysers + kReaders);  // one per thread

    const auto waitForAll = [&] {
        ready.fetch_add(1);
        while (ready.load() < kAnalysers + kReaders) std::this_thread::yield();
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kAnalysers; ++t) {
        threads.emplace_back([&, t] {
            waitForAll();
            for (int k = 0; k < kAnalysesEach; ++k) {
                const std::size_t s = static_cast<std::size_t>(t * 7 + k * (t + 1)) % expected.size();
                AlgoResult result;
                const std::int32_t status = processScan(expected[s].scan, &result);
                const scantest::Comparison same = sameResult(result, expected[s].result);
                std::string& problem = firstProblem[static_cast<std::size_t>(t)];
                if (status != kDone || !same) {
                    wrongResults.fetch_add(1);
                    if (problem.empty()) {
                        problem = "scan " + std::to_string(s) + ", analysis " + std::to_string(k) + ": " +
                                  same.difference();
                    }
                }
            }
            running.fetch_sub(1);
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            waitForAll();
            do {
                AnalysisContext context;
                getAnalysisContext(context);
                reads.fetch_add(1);
                if (!isOneWholeContext(context, expected) && inconsistentContexts.fetch_add(1) == 0) {
                    firstProblem[static_cast<std::size_t>(kAnalysers + r)] =
                        "a published context matches no single scan's analysis";
                }
            } while (running.load() > 0);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (const std::string& problem : firstProblem) {
        if (!problem.empty()) ADD_FAILURE() << problem;
    }
    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(inconsistentContexts.load(), 0);
    EXPECT_GT(reads.load(), 0);
    AnalysisContext last;
    getAnalysisContext(last);
    EXPECT_FALSE(last.curve.empty());
    EXPECT_TRUE(isOneWholeContext(last, expected));
}

}  // namespace
}  // namespace scanalgo
