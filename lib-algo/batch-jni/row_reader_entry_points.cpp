// The natives of com.velmora.olvo.batch.ScanRows: a file of rows (or a .npy file) read, cut into
// lines, numbered, parsed and analysed (or advised) by the row pipeline on native threads, each
// batch analysed on the thread that parsed it; the Java caller takes the batches in input order,
// copied into arrays it owns and reuses (result_arrays.hpp).
//
// The pipeline runs on a thread of its own (its calling thread), whose sink waits until the Java
// side has taken the whole batch, in pieces as large as the Java arrays hold. A stream the Java
// side reads (standard input) is handed over a block at a time by feed(), from a thread of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <scanfiles/row_pipeline.hpp>
#include <scanfiles/scan_text.hpp>

#include "com_velmora_olvo_batch_ScanRows.h"
#include "critical_arrays.hpp"  // requireLength, requireRoom
#include "java_bridge.hpp"
#include "named_file.hpp"
#include "result_arrays.hpp"

namespace {

// What next() answers besides a piece (1): nothing yet, the end, a failed read, a failed analysis.
constexpr jint kNothingYet = 0;
constexpr jint kEnd = -1;
constexpr jint kReadFailed = -2;
constexpr jint kWorkFailed = -3;

using scanbatch::Kind;
using scanbatch::ResultArrays;
using scanbatch::Task;

// What a session reads: a file of rows, or a .npy file.
enum class Format { rows, npy };

class RowSession {
public:
    // fd: the file to read (closed at the end); -1: the bytes that feed() hands over.
    RowSession(int fd, Format format, const Task& task, unsigned threads) : fd_(fd), format_(format), task_(task) {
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
        if (task_.kind != Kind::samples) options_.work = [this](scanfiles::RowBatch& batch) { work(batch); };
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
        if (fd_ >= 0) scanbatch::closeFile(fd_);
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
    jint next(JNIEnv* env, const ResultArrays& out, jint counts[3]) {
        scanbatch::requireRoomFor(env, task_, out, 0);
        const std::size_t scanRoom = static_cast<std::size_t>(env->GetArrayLength(out.lines));
        const std::size_t failureRoom = static_cast<std::size_t>(env->GetArrayLength(out.failureLines));
        const std::size_t textRoom = static_cast<std::size_t>(env->GetArrayLength(out.failureText));
        scanbatch::requireRoomFor(env, task_, out, scanRoom);
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return current_ != nullptr || finished_ || ticked_; });
        ticked_ = false;
        if (current_ == nullptr && !finished_) return kNothingYet;
        if (current_ == nullptr) {
            if (failure_.empty()) return kEnd;
            counts[2] = scanbatch::copyText(env, out.failureText, failure_);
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
        scanbatch::copyScans(env, task_, out, lines.empty() ? nullptr : batch.scan(scanAt_),
                             task_.kind == Kind::samples || lines.empty() ? nullptr : &resultsOf(batch), scanAt_, lines);
        env->SetLongArrayRegion(out.failureLines, 0, static_cast<jsize>(failureLines.size()), failureLines.data());
        counts[2] = scanbatch::copyText(env, out.failureText, text);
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
            const scanfiles::BatchSink sink = [this](scanfiles::RowBatch& batch) { return hand(batch); };
            if (format_ == Format::npy) {
                scanfiles::readNpyFile(source_, options_, sink);
            } else {
                scanfiles::readTextRows(source_, 0, 1, options_, sink);
            }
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

    scanbatch::ScanResults& resultsOf(const scanfiles::RowBatch& batch) {
        const std::lock_guard<std::mutex> lock(resultsMutex_);
        return results_[&batch];  // a node's place outlives rehashing
    }

    // On the parsing thread: the batch's analyses or advice.
    void work(scanfiles::RowBatch& batch) {
        if (batch.scans > 0) resultsOf(batch).compute(task_, batch.scan(0), batch.scans);
    }

    int fd_;
    Format format_;
    Task task_;
    scanfiles::ByteSource source_;
    scanfiles::PipelineOptions options_;
    std::atomic<std::uint64_t> bytesRead_{0};
    std::mutex resultsMutex_;
    std::unordered_map<const scanfiles::RowBatch*, scanbatch::ScanResults> results_;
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

unsigned threadsOf(JNIEnv* env, jint threads) {
    if (threads < 1) {
        scanjni::throwIllegalArgumentException(env, "threads must be at least 1");
        throw scanjni::JavaExceptionPending{};
    }
    return static_cast<unsigned>(std::min<jint>(threads, 256));
}

Format formatOf(jboolean npy) { return npy ? Format::npy : Format::rows; }

// The file at `path` opened, and a session reading it started; 0 when it cannot be opened, why in `failure`.
jlong openSession(JNIEnv* env, jbyteArray path, jboolean npy, const Task& task, jint threads, jbyteArray failure) {
    const unsigned workers = threadsOf(env, threads);
    const int fd = scanbatch::openNamedFile(env, path, failure);
    if (fd < 0) return 0;
    try {
        return reinterpret_cast<jlong>(new RowSession(fd, formatOf(npy), task, workers));
    } catch (...) {
        scanbatch::closeFile(fd);
        throw;
    }
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_velmora_olvo_batch_ScanRows_openStream(JNIEnv* env, jclass, jboolean npy, jint kind,
                                                                        jint gain, jint threshold, jint target,
                                                                        jint threads) {
    jlong handle = 0;
    scanjni::guardEntryPoint(env, [&] {
        const Task task = scanbatch::taskOf(env, kind, gain, threshold, target);
        handle = reinterpret_cast<jlong>(new RowSession(-1, formatOf(npy), task, threadsOf(env, threads)));
    });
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

JNIEXPORT jlong JNICALL Java_com_velmora_olvo_batch_ScanRows_open(JNIEnv* env, jclass, jbyteArray path, jboolean npy,
                                                                  jint kind, jint gain, jint threshold, jint target,
                                                                  jint threads, jbyteArray failure) {
    jlong handle = 0;
    scanjni::guardEntryPoint(env, [&] {
        handle = openSession(env, path, npy, scanbatch::taskOf(env, kind, gain, threshold, target), threads, failure);
    });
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
        scanbatch::requireLength(env, counts, 3, "counts");
        const ResultArrays out{lines,     samples,         {display, found, peakPos, peakStartPos, peakEndPos, area},
                               code,      scanAgain,       suggestScanGain,
                               failureLines, failureText};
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
