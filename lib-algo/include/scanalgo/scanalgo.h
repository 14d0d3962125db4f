/* The scan analysis from C and from every language that calls C (C#, MATLAB, LabVIEW, Rust, Go,
 * Julia, Python's ctypes): libscanalgo.so.1 on Linux, scanalgo.dll on Windows.
 *
 * A scan is SCANALGO_SAMPLES floats; many scans lie one after the other. Results go into
 * caller-owned arrays with one row per scan. Every function returns SCANALGO_OK or a negative
 * status (no C++ exception leaves the library), and on a refusal writes nothing.
 * Any sample value (NaN, infinities, denormals) is accepted. The functions may be called from
 * several threads at once. */
#ifndef SCANALGO_SCANALGO_H
#define SCANALGO_SCANALGO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Samples in one scan, points of its display curve, and peak windows (centred on display points
 * 40, 80, 120, 160 and 200). */
#define SCANALGO_SAMPLES 1200
#define SCANALGO_DISPLAY_POINTS 250
#define SCANALGO_WINDOWS 5

/* Status codes. */
#define SCANALGO_OK 0
#define SCANALGO_ERR_INVALID_ARGUMENT (-1) /* a NULL array, threads < 1, or a count too large */
#define SCANALGO_ERR_NO_MEMORY (-2)        /* the library could not allocate its working memory */
#define SCANALGO_ERR_INTERNAL (-3)         /* a failure inside the library; outputs unspecified */

/* A static message for `status`, also for a code the library does not know. Never NULL. */
const char *scanalgo_strerror(int status);

/* The version of the library, "MAJOR.MINOR.PATCH". Never NULL. */
const char *scanalgo_version(void);

/* Where scanalgo_analyse writes, row i for scan i, row after row. An output left NULL is
 * neither computed into nor written. */
typedef struct scanalgo_analyses {
    float *display;          /* count x SCANALGO_DISPLAY_POINTS, or NULL */
    uint8_t *found;          /* count x SCANALGO_WINDOWS, 0 or 1, or NULL */
    int32_t *peak_pos;       /* count x SCANALGO_WINDOWS, or NULL */
    int32_t *peak_start_pos; /* count x SCANALGO_WINDOWS, or NULL */
    int32_t *peak_end_pos;   /* count x SCANALGO_WINDOWS, or NULL */
    float *area;             /* count x SCANALGO_WINDOWS, or NULL */
} scanalgo_analyses;

/* Analyses `count` scans of SCANALGO_SAMPLES samples each, one after the other from `scans`, on
 * up to `threads` threads (never more than the calling thread may run on, nor than there are
 * scans), the calling thread among them, and writes each scan's display curve and peaks.
 * SCANALGO_ERR_INVALID_ARGUMENT, with nothing written: `scans` or `out` NULL while count > 0,
 * threads < 1, or count x SCANALGO_SAMPLES floats beyond what size_t counts. count 0: SCANALGO_OK. */
int scanalgo_analyse(const float *scans, size_t count, int threads, const scanalgo_analyses *out);

/* Gain advice for each of `count` scans laid out as for scanalgo_analyse, with scan i's own gain
 * code, signal threshold and target signal (any value: gain codes outside 1..255 are used as they
 * are), on the calling thread: whether to scan again (0 or 1) and the gain code to scan with
 * (1..255). _f and _t use the gain curves of the F and T scan types. An output left NULL is not
 * written. SCANALGO_ERR_INVALID_ARGUMENT, with nothing written: `scans`, `gain`, `threshold` or
 * `target` NULL while count > 0, or a count too large as for scanalgo_analyse. */
int scanalgo_advise_f(const float *scans, size_t count, const int32_t *gain, const int32_t *threshold,
                      const int32_t *target, uint8_t *scan_again, int32_t *suggest_gain);
int scanalgo_advise_t(const float *scans, size_t count, const int32_t *gain, const int32_t *threshold,
                      const int32_t *target, uint8_t *scan_again, int32_t *suggest_gain);

#ifdef __cplusplus
}
#endif

#endif /* SCANALGO_SCANALGO_H */
