// The natives of com.velmora.olvo.batch.ScanRows: a file of rows read, cut into lines, numbered,
// parsed and analysed (or advised) by the row pipeline on native threads, each batch analysed on
// the thread that parsed it; the Java caller takes the batches in input order, copied into arrays
// it owns and reuses (Set…ArrayRegion: nothing is held critical and nothing calls back into Java).
//
// The pipeline runs on a thread of its own (its calling thread), whose sink waits until the Java
// side has taken the whole batch, in pieces as large as the Java arrays hold. A stream the Java
// side reads (standard input) is handed over a block at a time by feed(), from a thread of its own.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <scanalgo/bulk_analysis.hpp>
#include <scanalgo/scan_geometry.hpp>
#include <scanfiles/row_pipeline.hpp>
#include <scanfiles/scan_text.hpp>

#include "batch_work.hpp"
#include "com_velmora_olvo_batch_ScanRows.h"
#include "critical_arrays.hpp"  // requireLength, requireRoom
#include "java_bridge.hpp"

namespace {

using scanalgo::kScanSamples;
using scanalgo::kDisplayPoints;
constexpr std::size_t kWindows = scanalgo::kPeakWindowCount;

// What next() answers besides a piece (1): nothing yet, the end, a failed read, a failed analysis.
constexpr jint kNothingYet = 0;
constexpr jint kEnd = -1;
constexpr jint kReadFailed = -2;
constexpr jint kWorkFailed = -3;

// The values of ScanChunks.Task's kinds.
enum class Kind : jint { samples = 0, analyse = 1, adviseF = 2, adviseT = 3 };

// One batch's results, made on the thread that parsed it.
struct BatchResults {
    std::vector<float> display;
    std::unique_ptr<bool[]> found;
    std::vector<std::int32_t> peakPos, peakStartPos, peakEndPos;
    std::vector<float> area;
    std::vector<std::int32_t> code, suggestScanGain;
    std::unique_ptr<bool[]> scanAgain;
    std::vector<std::int32_t> gains, thresholds, targets;
    std::size_t capacity = 0;
    scanalgo::ScanBlockAnalyser analyser;

    void reserve(std::size_t scans) {
        if (scans <= capacity) return;
        display.resize(scans * kDisplayPoints);
        found.reset(new bool[scans * kWindows]);
        for (auto* cells : {&peakPos, &peakStartPos, &peakEndPos}) cells->resize(scans * kWindows);
        area.resize(scans * kWindows);
        code.resize(scans);
        suggestScanGain.resize(scans);
        scanAgain.reset(new bool[scans]);
        capacity = scans;
    }
};

// The Java arrays one piece is copied into; those the task does not fill are null.
struct PieceArrays {
    jlongArray lines;
    jfloatArray samples;
    scanbatch::AnalysisArrays analyses;
    jintArray code;
    jbooleanArray scanAgain;
    jintArray suggestScanGain;
    jlongArray failureLines;
    jbyteArray failureText;
};

using scanbatch::requireRoom;

class RowSession {
public:
    // fd: the file to read (closed at the end); -1: the bytes that feed() hands over.
    RowSession(int fd, Kind kind, jint gain, jint threshold, jint target, unsigned threads)
        : fd_(fd), kind_(kind), gain_(gain), threshold_(threshold), target_(target) {
        const scanfiles::ByteSource bytes =
            fd >= 0 ? scanfiles::descriptorBytes(fd)
                    : scanfiles::ByteSource{nullptr, 0, [this](char* out, std::size_t n, bool& ended) {
                          return takeFed(out, n, ended);
                      }};
        source_.size = bytes.size;
        if (bytes.readAt) {
            source_.readAt = [this, bytes](std::uint64_t offset, char* out, std::size_t n) {
                const std::size_t got = bytes.readAt(offset, out, n);
                bytesRead_ += got;
                return got;
            };
        } else {
            source_.readNext = [this, bytes](char* out, std::size_t n, bool& ended) {
                const std::size_t got = bytes.readNext(out, n, ended);
                bytesRead_ += got;
                return got;
            };
        }
        options_.threads = threads;
        options_.scanLines = true;
        if (kind_ != Kind::samples) options_.work = [this](scanfiles::RowBatch& batch) { work(batch); };
        // The pipeline asks about every tenth of a second while it waits: next() then answers
        // kNothingYet, so that the Java side sees an interrupt without a timed wait here (whose
        // monotonic clock would need a newer glibc than the library's floor).
        options_.carryOn = [this] {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ticked_ = true;
            }
            ready_.notify_all();
            return !closing_.load();
        };
        runner_ = std::thread([this] { run(); });
    }

    ~RowSession() {
        stop();
        runner_.join();
        if (fd_ < 0) return;
#ifdef _WIN32
        _close(fd_);
#else
        close(fd_);
#endif
    }

    // Ends the reading soon and lets a waiting feed() return false.
    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        taken_.notify_all();
        {
            const std::lock_guard<std::mutex> lock(feedMutex_);
            feedClosing_ = true;
        }
        fedTaken_.notify_all();
        fedReady_.notify_all();
    }

    // A block of the stream (length < 0: its end), once the one before it has been taken; false
    // when the reading has stopped and wants no more.
    bool feed(JNIEnv* env, jbyteArray bytes, jint length) {
        std::unique_lock<std::mutex> lock(feedMutex_);
        fedTaken_.wait(lock, [&] { return fedAt_ == fed_.size() || feedClosing_; });
        if (feedClosing_) return false;
        if (length < 0) {
            fedEnd_ = true;
        } else {
            fed_.resize(static_cast<std::size_t>(length));
            fedAt_ = 0;
            env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(fed_.data()));
            scanjni::checkJniCall(env, true, "GetByteArrayRegion");
        }
        fedReady_.notify_all();
        return true;
    }

    RowSession(const RowSession&) = delete;
    RowSession& operator=(const RowSession&) = delete;

    std::uint64_t bytesRead() const { return bytesRead_.load(); }

    // The next piece of the current batch into the arrays: counts = {scans, failures, text bytes}.
    jint next(JNIEnv* env, const PieceArrays& out, jint counts[3]) {
        const std::size_t scanRoom = static_cast<std::size_t>(env->GetArrayLength(out.lines));
        const std::size_t failureRoom = static_cast<std::size_t>(env->GetArrayLength(out.failureLines));
        const std::size_t textRoom = static_cast<std::size_t>(env->GetArrayLength(out.failureText));
        requireRoomFor(env, out, scanRoom);
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return current_ != nullptr || finished_ || ticked_; });
        ticked_ = false;
        if (current_ == nullptr && !finished_) return kNothingYet;
        if (current_ == nullptr) {
            if (failure_.empty()) return kEnd;
            copyText(env, out.failureText, failure_, counts);
            return readFailed_ ? kReadFailed : kWorkFailed;
        }
        const scanfiles::RowBatch& batch = *current_;
        // The scans and failures of the next lines, in line order, as many as the arrays hold.
        std::size_t scan = scanAt_;
        std::size_t failure = failureAt_;
        std::string text;
        std::vector<jlong> lines;
        std::vector<jlong> failureLines;
        while (scan < batch.scans || failure < batch.failures.size()) {
            const bool scanFirst = failure == batch.failures.size() ||
                                   (scan < batch.scans && batch.lines[scan] < batch.failures[failure].line);
            if (scanFirst) {
                if (scan - scanAt_ == scanRoom) break;
                lines.push_back(static_cast<jlong>(batch.lines[scan++]));
                continue;
            }
            const std::string& message = batch.failures[failure].message;
            if (failure - failureAt_ == failureRoom || text.size() + message.size() + 1 > textRoom) break;
            failureLines.push_back(static_cast<jlong>(batch.failures[failure++].line));
            text += message;
            text += '\n';
        }
        if (lines.empty() && failureLines.empty()) {
            throw std::invalid_argument("ScanRows: the arrays hold neither a scan nor the next failure's message");
        }
        copyPiece(env, out, batch, scanAt_, lines);
        env->SetLongArrayRegion(out.failureLines, 0, static_cast<jsize>(failureLines.size()), failureLines.data());
        copyText(env, out.failureText, text, counts);
        counts[0] = static_cast<jint>(lines.size());
        counts[1] = static_cast<jint>(failureLines.size());
        scanAt_ = scan;
        failureAt_ = failure;
        if (scan == batch.scans && failure == batch.failures.size()) {
            current_ = nullptr;
            taken_.notify_all();
        }
        return 1;
    }

private:
    // The stream's readNext: the bytes fed, waiting a tenth of a second at most. (On the system
    // clock: a wait on the monotonic one needs a newer glibc than the library's floor; a step of
    // the clock only stretches one wait.)
    std::size_t takeFed(char* out, std::size_t n, bool& ended) {
        std::unique_lock<std::mutex> lock(feedMutex_);
        fedReady_.wait_until(lock, std::chrono::system_clock::now() + std::chrono::milliseconds(100),
                             [&] { return fedAt_ < fed_.size() || fedEnd_ || feedClosing_; });
        if (fedAt_ < fed_.size()) {
            const std::size_t taken = std::min(n, fed_.size() - fedAt_);
            std::memcpy(out, fed_.data() + fedAt_, taken);
            fedAt_ += taken;
            if (fedAt_ == fed_.size()) fedTaken_.notify_all();
            return taken;
        }
        ended = fedEnd_ || feedClosing_;
        return 0;
    }

    void run() noexcept {
        std::string failure;
        bool readFailed = false;
        try {
            scanfiles::readTextRows(source_, 0, 1, options_, [this](scanfiles::RowBatch& batch) { return hand(batch); });
        } catch (const std::system_error& error) {
            failure = error.code().message();
            readFailed = true;
        } catch (const std::bad_alloc&) {
            failure = "native scan analysis ran out of memory";
        } catch (const std::exception& error) {
            failure = error.what();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            failure_ = failure;
            readFailed_ = readFailed;
            finished_ = true;
        }
        ready_.notify_all();
    }

    // The sink: the batch stays until the Java side has taken all of it (or the session closes).
    bool hand(scanfiles::RowBatch& batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closing_) return false;
        current_ = &batch;
        scanAt_ = 0;
        failureAt_ = 0;
        ready_.notify_all();
        taken_.wait(lock, [&] { return current_ == nullptr || closing_; });
        current_ = nullptr;
        return !closing_;
    }

    BatchResults& resultsOf(const scanfiles::RowBatch& batch) {
        const std::lock_guard<std::mutex> lock(resultsMutex_);
        return results_[&batch];  // a node's place outlives rehashing
    }

    // On the parsing thread: the batch's analyses or advice.
    void work(scanfiles::RowBatch& batch) {
        if (batch.scans == 0) return;
        BatchResults& results = resultsOf(batch);
        results.reserve(batch.scans);
        if (kind_ == Kind::analyse) {
            const scanalgo::ScanAnalyses rows{results.display.data(), results.found.get(),    results.peakPos.data(),
                                              results.peakStartPos.data(), results.peakEndPos.data(), results.area.data()};
            results.analyser.analyse(batch.scan(0), batch.scans, rows);
            return;
        }
        for (auto [values, value] : {std::pair{&results.gains, gain_}, std::pair{&results.thresholds, threshold_},
                                     std::pair{&results.targets, target_}}) {
            values->assign(batch.scans, value);
        }
        const auto variant = kind_ == Kind::adviseT ? scanalgo::GainVariant::T : scanalgo::GainVariant::F;
        scanalgo::adviseScans(variant, batch.scan(0), batch.scans, results.gains.data(), results.thresholds.data(),
                              results.targets.data(),
                              {results.code.data(), results.scanAgain.get(), results.suggestScanGain.data()});
    }

    // The arrays the task fills hold `scans` scans' values at least.
    void requireRoomFor(JNIEnv* env, const PieceArrays& out, std::size_t scans) const {
        if (kind_ == Kind::samples) {
            requireRoom(env, out.samples, scans * kScanSamples, "samples");
        } else if (kind_ == Kind::analyse) {
            const scanbatch::AnalysisArrays& a = out.analyses;
            requireRoom(env, a.display, scans * kDisplayPoints, "display");
            for (jarray cells : {static_cast<jarray>(a.found), static_cast<jarray>(a.peakPos),
                                 static_cast<jarray>(a.peakStartPos), static_cast<jarray>(a.peakEndPos),
                                 static_cast<jarray>(a.area)}) {
                requireRoom(env, cells, scans * kWindows, "analyses");
            }
        } else {
            for (jarray values : {static_cast<jarray>(out.code), static_cast<jarray>(out.scanAgain),
                                  static_cast<jarray>(out.suggestScanGain)}) {
                requireRoom(env, values, scans, "advices");
            }
        }
    }

    void copyPiece(JNIEnv* env, const PieceArrays& out, const scanfiles::RowBatch& batch, std::size_t first,
                   const std::vector<jlong>& lines) {
        const std::size_t n = lines.size();
        const auto length = [](std::size_t values) { return static_cast<jsize>(values); };
        env->SetLongArrayRegion(out.lines, 0, length(n), lines.data());
        if (n == 0) return;
        if (kind_ == Kind::samples) {
            env->SetFloatArrayRegion(out.samples, 0, length(n * kScanSamples), batch.scan(first));
        } else if (kind_ == Kind::analyse) {
            const scanbatch::AnalysisArrays& a = out.analyses;
            BatchResults& r = resultsOf(batch);
            const jsize cell = length(first * kWindows);
            const jsize cells = length(n * kWindows);
            env->SetFloatArrayRegion(a.display, 0, length(n * kDisplayPoints),
                                     r.display.data() + first * kDisplayPoints);
            env->SetBooleanArrayRegion(a.found, 0, cells, reinterpret_cast<const jboolean*>(r.found.get()) + cell);
            env->SetIntArrayRegion(a.peakPos, 0, cells, scanbatch::asJint(r.peakPos.data()) + cell);
            env->SetIntArrayRegion(a.peakStartPos, 0, cells, scanbatch::asJint(r.peakStartPos.data()) + cell);
            env->SetIntArrayRegion(a.peakEndPos, 0, cells, scanbatch::asJint(r.peakEndPos.data()) + cell);
            env->SetFloatArrayRegion(a.area, 0, cells, r.area.data() + cell);
        } else {
            BatchResults& r = resultsOf(batch);
            env->SetIntArrayRegion(out.code, 0, length(n), scanbatch::asJint(r.code.data()) + first);
            env->SetBooleanArrayRegion(out.scanAgain, 0, length(n), reinterpret_cast<const jboolean*>(r.scanAgain.get()) + first);
            env->SetIntArrayRegion(out.suggestScanGain, 0, length(n), scanbatch::asJint(r.suggestScanGain.data()) + first);
        }
        scanjni::checkJniCall(env, true, "Set…ArrayRegion");
    }

    static void copyText(JNIEnv* env, jbyteArray out, const std::string& text, jint counts[3]) {
        const std::size_t room = static_cast<std::size_t>(env->GetArrayLength(out));
        const jsize length = static_cast<jsize>(std::min(room, text.size()));
        env->SetByteArrayRegion(out, 0, length, reinterpret_cast<const jbyte*>(text.data()));
        scanjni::checkJniCall(env, true, "SetByteArrayRegion");
        counts[2] = length;
    }

    int fd_;
    Kind kind_;
    jint gain_, threshold_, target_;
    scanfiles::ByteSource source_;
    scanfiles::PipelineOptions options_;
    std::atomic<std::uint64_t> bytesRead_{0};
    std::mutex resultsMutex_;
    std::unordered_map<const scanfiles::RowBatch*, BatchResults> results_;
    std::mutex mutex_;
    std::condition_variable ready_;  // for the Java side: a batch, or the end
    std::condition_variable taken_;  // for the sink: the batch taken
    std::atomic<bool> closing_{false};
    scanfiles::RowBatch* current_ = nullptr;
    std::size_t scanAt_ = 0;
    std::size_t failureAt_ = 0;
    bool finished_ = false;
    bool ticked_ = false;  // the pipeline asked carryOn since next() last looked
    bool readFailed_ = false;
    std::string failure_;
    std::mutex feedMutex_;
    std::condition_variable fedReady_;  // for the stream's reader: bytes, the end, or closing
    std::condition_variable fedTaken_;  // for feed(): the block before taken, or closing
    std::vector<char> fed_;
    std::size_t fedAt_ = 0;
    bool fedEnd_ = false;
    bool feedClosing_ = false;
    std::thread runner_;
};

RowSession* sessionOf(JNIEnv* env, jlong handle) {
    if (handle == 0) {
        scanjni::throwIllegalArgumentException(env, "the reader is closed");
        throw scanjni::JavaExceptionPending{};
    }
    return reinterpret_cast<RowSession*>(handle);
}

template <typename Array>
Array required(JNIEnv* env, Array array, const char* name) {
    if (array == nullptr) {
        scanjni::throwNullPointerException(env, name);
        throw scanjni::JavaExceptionPending{};
    }
    return array;
}

// The file at `path` opened, and a session reading it started; 0 when it cannot be opened, why in `failure`.
jlong openSession(JNIEnv* env, jbyteArray path, jint kind, jint gain, jint threshold, jint target, jint threads,
                  jbyteArray failure) {
    required(env, path, "path is null");
    required(env, failure, "failure is null");
    if (kind < static_cast<jint>(Kind::samples) || kind > static_cast<jint>(Kind::adviseT) || threads < 1) {
        scanjni::throwIllegalArgumentException(env, "kind must be 0..3 and threads at least 1");
        throw scanjni::JavaExceptionPending{};
    }
    std::string name(static_cast<std::size_t>(env->GetArrayLength(path)), '\0');
    env->GetByteArrayRegion(path, 0, static_cast<jsize>(name.size()), reinterpret_cast<jbyte*>(name.data()));
    scanjni::checkJniCall(env, true, "GetByteArrayRegion");
    if (name.find('\0') != std::string::npos) {
        scanjni::throwIllegalArgumentException(env, "a path holds no NUL byte");
        throw scanjni::JavaExceptionPending{};
    }
#ifdef _WIN32
    const int fd = _open(name.c_str(), _O_RDONLY | _O_BINARY);
#else
    // Non-blocking so that a FIFO whose writer has gone opens (and reads to its end); a stream is
    // read after poll says it has bytes, and a read that finds none (EAGAIN) is a silence.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
    if (fd < 0) {
        const std::string text = std::generic_category().message(errno);
        const auto room = static_cast<std::size_t>(env->GetArrayLength(failure));
        env->SetByteArrayRegion(failure, 0, static_cast<jsize>(std::min(text.size(), room)),
                                reinterpret_cast<const jbyte*>(text.data()));
        scanjni::checkJniCall(env, true, "SetByteArrayRegion");
        return 0;
    }
    try {
        return reinterpret_cast<jlong>(new RowSession(fd, static_cast<Kind>(kind), gain, threshold, target,
                                                      static_cast<unsigned>(std::min<jint>(threads, 256))));
    } catch (...) {
#ifdef _WIN32
        _close(fd);
#else
        close(fd);
#endif
        throw;
    }
}

jlong openStream(JNIEnv* env, jint kind, jint gain, jint threshold, jint target, jint threads) {
    if (kind < static_cast<jint>(Kind::samples) || kind > static_cast<jint>(Kind::adviseT) || threads < 1) {
        scanjni::throwIllegalArgumentException(env, "kind must be 0..3 and threads at least 1");
        throw scanjni::JavaExceptionPending{};
    }
    return reinterpret_cast<jlong>(new RowSession(-1, static_cast<Kind>(kind), gain, threshold, target,
                                                  static_cast<unsigned>(std::min<jint>(threads, 256))));
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_velmora_olvo_batch_ScanRows_openStream(JNIEnv* env, jclass, jint kind, jint gain,
                                                                        jint threshold, jint target, jint threads) {
    jlong handle = 0;
    scanjni::guardEntryPoint(env, [&] { handle = openStream(env, kind, gain, threshold, target, threads); });
    return handle;
}

JNIEXPORT jboolean JNICALL Java_com_velmora_olvo_batch_ScanRows_feed(JNIEnv* env, jclass, jlong handle,
                                                                     jbyteArray bytes, jint length) {
    jboolean wanted = JNI_FALSE;
    scanjni::guardEntryPoint(env, [&] {
        RowSession* session = sessionOf(env, handle);
        if (length >= 0) scanbatch::requireRoom(env, required(env, bytes, "bytes is null"), static_cast<std::size_t>(length), "bytes");
        wanted = session->feed(env, bytes, length) ? JNI_TRUE : JNI_FALSE;
    });
    return wanted;
}

// The reader's words for a file of rows that holds none (plain ASCII, so one modified UTF-8 string).
JNIEXPORT jstring JNICALL Java_com_velmora_olvo_batch_ScanRows_noRowsMessage(JNIEnv* env, jclass) {
    return scanjni::guardEntryPoint(env, [&]() -> jstring {
        jstring text = env->NewStringUTF(scanfiles::noRowsMessage().c_str());
        scanjni::checkJniCall(env, text != nullptr, "NewStringUTF");
        return text;
    });
}

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanRows_stop(JNIEnv* env, jclass, jlong handle) {
    scanjni::guardEntryPoint(env, [&] { sessionOf(env, handle)->stop(); });
}

JNIEXPORT jlong JNICALL Java_com_velmora_olvo_batch_ScanRows_open(JNIEnv* env, jclass, jbyteArray path, jint kind,
                                                                  jint gain, jint threshold, jint target,
                                                                  jint threads, jbyteArray failure) {
    jlong handle = 0;
    scanjni::guardEntryPoint(env, [&] { handle = openSession(env, path, kind, gain, threshold, target, threads, failure); });
    return handle;
}

JNIEXPORT jint JNICALL Java_com_velmora_olvo_batch_ScanRows_next(
    JNIEnv* env, jclass, jlong handle, jlongArray lines, jfloatArray samples, jfloatArray display, jbooleanArray found,
    jintArray peakPos, jintArray peakStartPos, jintArray peakEndPos, jfloatArray area, jintArray code,
    jbooleanArray scanAgain, jintArray suggestScanGain, jlongArray failureLines, jbyteArray failureText,
    jintArray counts) {
    jint got = 0;
    scanjni::guardEntryPoint(env, [&] {
        RowSession* session = sessionOf(env, handle);
        required(env, lines, "lines is null");
        required(env, failureLines, "failureLines is null");
        required(env, failureText, "failureText is null");
        scanbatch::requireLength(env, counts, 3, "counts");
        const PieceArrays out{lines,
                              samples,
                              {display, found, peakPos, peakStartPos, peakEndPos, area},
                              code,
                              scanAgain,
                              suggestScanGain,
                              failureLines,
                              failureText};
        jint values[3] = {0, 0, 0};
        got = session->next(env, out, values);
        env->SetIntArrayRegion(counts, 0, 3, values);
        scanjni::checkJniCall(env, true, "SetIntArrayRegion");
    });
    return got;
}

JNIEXPORT jlong JNICALL Java_com_velmora_olvo_batch_ScanRows_bytesRead(JNIEnv* env, jclass, jlong handle) {
    jlong bytes = 0;
    scanjni::guardEntryPoint(env, [&] { bytes = static_cast<jlong>(sessionOf(env, handle)->bytesRead()); });
    return bytes;
}

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanRows_close(JNIEnv* env, jclass, jlong handle) {
    scanjni::guardEntryPoint(env, [&] { delete sessionOf(env, handle); });
}

}  // extern "C"
