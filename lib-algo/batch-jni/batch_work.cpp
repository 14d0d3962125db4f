// The Java arrays are never held while scans are analysed: each thread copies a block of scans in
// (GetFloatArrayRegion), analyses it in its own native buffers, and copies the results out
// (Set…ArrayRegion). Holding them critical instead (GetPrimitiveArrayCritical) kept the collector
// from running while any caller analysed, and with many callers G1 gave up and threw
// OutOfMemoryError with the heap nearly empty. A copy keeps a collection waiting only for itself.
//
// The threads analyseScans would start cannot call into the JVM, so the threads here are started
// by scanalgo::shareBlocks and each attaches itself to the JVM for the call, as a daemon.
#include "batch_work.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <scanalgo/bulk_analysis.hpp>

#include "java_bridge.hpp"

namespace scanbatch {
namespace {

using scanalgo::kScanSamples;
using scanalgo::kDisplayPoints;
constexpr std::size_t kWindows = scanalgo::kPeakWindowCount;

// A helper costs some 50 µs to attach to the JVM and detach: each one started has at least this
// many scans to analyse, about 0.4 ms.
constexpr std::size_t kLeastScansPerHelper = 256;

static_assert(sizeof(bool) == sizeof(jboolean), "Java boolean arrays are written from bool");
static_assert(sizeof(float) == sizeof(jfloat), "Java float");

// The JNIEnv of the running thread: the calling thread's own, or that of a helper attached to the
// JVM for the life of this object. A helper the JVM refuses to attach has none.
class ThreadEnv {
public:
    explicit ThreadEnv(JavaVM* vm) : vm_(vm) {
        void* env = nullptr;
        if (vm->GetEnv(&env, JNI_VERSION_1_8) == JNI_OK) {
            env_ = static_cast<JNIEnv*>(env);
            return;
        }
        JavaVMAttachArgs args{JNI_VERSION_1_8, const_cast<char*>("scan-batch helper"), nullptr};
        if (vm->AttachCurrentThreadAsDaemon(&env, &args) == JNI_OK) {
            env_ = static_cast<JNIEnv*>(env);
            attached_ = true;
        }
    }
    ~ThreadEnv() {
        if (attached_) vm_->DetachCurrentThread();
    }
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;

    JNIEnv* env() const { return env_; }
    // A helper, whose Java exceptions the calling thread cannot see.
    bool helper() const { return attached_; }

private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

// One thread's native copy of a block's samples and results.
struct BlockBuffers {
    std::vector<float> samples;
    std::vector<float> display = std::vector<float>(kMostScansPerCopy * kDisplayPoints);
    std::unique_ptr<bool[]> found = std::make_unique<bool[]>(kMostScansPerCopy * kWindows);
    std::vector<std::int32_t> peakPos = std::vector<std::int32_t>(kMostScansPerCopy * kWindows);
    std::vector<std::int32_t> peakStartPos = std::vector<std::int32_t>(kMostScansPerCopy * kWindows);
    std::vector<std::int32_t> peakEndPos = std::vector<std::int32_t>(kMostScansPerCopy * kWindows);
    std::vector<float> area = std::vector<float>(kMostScansPerCopy * kWindows);

    scanalgo::ScanAnalyses rows() {
        return {display.data(), found.get(), peakPos.data(), peakStartPos.data(), peakEndPos.data(), area.data()};
    }
};

// The arrays of a call as global references, which every thread may use (a local reference is
// its own thread's); released on every path.
class GlobalArrays {
public:
    GlobalArrays(JNIEnv* env, jfloatArray scans, const AnalysisArrays& out) : env_(env) {
        scans_ = static_cast<jfloatArray>(take(scans));
        out_ = {static_cast<jfloatArray>(take(out.display)),  static_cast<jbooleanArray>(take(out.found)),
                static_cast<jintArray>(take(out.peakPos)),    static_cast<jintArray>(take(out.peakStartPos)),
                static_cast<jintArray>(take(out.peakEndPos)), static_cast<jfloatArray>(take(out.area))};
    }
    ~GlobalArrays() { releaseAll(); }
    GlobalArrays(const GlobalArrays&) = delete;
    GlobalArrays& operator=(const GlobalArrays&) = delete;

    jfloatArray scans() const { return scans_; }
    const AnalysisArrays& out() const { return out_; }

private:
    jobject take(jobject local) {
        if (local == nullptr) return nullptr;
        jobject global = env_->NewGlobalRef(local);
        if (global == nullptr) {
            releaseAll();  // the destructor of an object never made does not run
            scanjni::checkJniCall(env_, false, "NewGlobalRef");
        }
        refs_[taken_++] = global;
        return global;
    }

    void releaseAll() noexcept {
        while (taken_ > 0) env_->DeleteGlobalRef(refs_[--taken_]);
    }

    JNIEnv* env_;
    jobject refs_[7] = {};
    std::size_t taken_ = 0;
    jfloatArray scans_ = nullptr;
    AnalysisArrays out_{};
};

jsize javaLength(std::size_t values) { return static_cast<jsize>(values); }

void copyOut(JNIEnv* env, const AnalysisArrays& out, std::size_t first, std::size_t count, BlockBuffers& block) {
    const jsize cell = javaLength(first * kWindows);
    const jsize cells = javaLength(count * kWindows);
    env->SetFloatArrayRegion(out.display, javaLength(first * kDisplayPoints), javaLength(count * kDisplayPoints),
                             block.display.data());
    env->SetBooleanArrayRegion(out.found, cell, cells, reinterpret_cast<const jboolean*>(block.found.get()));
    env->SetIntArrayRegion(out.peakPos, cell, cells, asJint(block.peakPos.data()));
    env->SetIntArrayRegion(out.peakStartPos, cell, cells, asJint(block.peakStartPos.data()));
    env->SetIntArrayRegion(out.peakEndPos, cell, cells, asJint(block.peakEndPos.data()));
    env->SetFloatArrayRegion(out.area, cell, cells, block.area.data());
    scanjni::checkJniCall(env, true, "Set…ArrayRegion");
}

// One thread's share: blocks copied in, analysed on this thread, and copied out.
void analyseBlocks(JNIEnv* env, jfloatArray scanArray, const float* directScans, const AnalysisArrays& out,
                   scanalgo::BlockQueue& blocks) {
    BlockBuffers block;
    scanalgo::ScanBlockAnalyser analyser;
    if (scanArray != nullptr) block.samples.resize(kMostScansPerCopy * kScanSamples);
    std::size_t first = 0;
    std::size_t count = 0;
    while (blocks.next(first, count)) {
        const float* scans = directScans + first * kScanSamples;
        if (scanArray != nullptr) {
            env->GetFloatArrayRegion(scanArray, javaLength(first * kScanSamples), javaLength(count * kScanSamples),
                                     block.samples.data());
            scanjni::checkJniCall(env, true, "GetFloatArrayRegion");
            scans = block.samples.data();
        }
        analyser.analyse(scans, count, block.rows());
        copyOut(env, out, first, count, block);
    }
}

}  // namespace

void analyseIntoArrays(JNIEnv* env, jfloatArray scanArray, const float* directScans, std::size_t count,
                       unsigned threads, const AnalysisArrays& out) {
    const std::size_t helpersWorthStarting = std::max<std::size_t>(1, count / kLeastScansPerHelper);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, helpersWorthStarting));
    if (threads == 1) {  // no helper: the local references serve
        scanalgo::shareBlocks(count, 1, kMostScansPerCopy, [&](scanalgo::BlockQueue& blocks) {
            analyseBlocks(env, scanArray, directScans, out, blocks);
        });
        return;
    }
    JavaVM* vm = nullptr;
    scanjni::checkJniCall(env, env->GetJavaVM(&vm) == JNI_OK, "GetJavaVM");
    const GlobalArrays arrays(env, scanArray, out);
    scanalgo::shareBlocks(count, threads, kMostScansPerCopy, [&](scanalgo::BlockQueue& blocks) {
        const ThreadEnv thread(vm);
        if (thread.env() == nullptr) return;  // not attached: the other threads take its blocks
        try {
            analyseBlocks(thread.env(), arrays.scans(), directScans, arrays.out(), blocks);
        } catch (const scanjni::JavaExceptionPending&) {
            if (!thread.helper()) throw;
            // Pending on this helper, where the caller would never see it: cleared, and told as a failure.
            thread.env()->ExceptionClear();
            throw std::runtime_error("ScanBatch: copying a block of scans on a helper thread failed");
        }
    });
}

}  // namespace scanbatch
