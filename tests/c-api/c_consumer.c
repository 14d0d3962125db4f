/* The C library as a C program uses it. Reads the scans and gain cases that
 * `result_hex_dump --scans` prints, analyses and advises them through <scanalgo/scanalgo.h>, and
 * prints the results in result_hex_dump's format, to be compared with the committed hex dump.
 * Checks on the way that several threads, scans in many stretches and outputs left NULL give the
 * same bits, and that every refusal writes nothing. Exits 1 on any difference.
 *   c_consumer SCANS_FILE */
#include <scanalgo/scanalgo.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#define MOST_SCANS 64
#define MOST_VALUES 32
/* Copies of the analysis scans for the checks with several threads and stretches. */
#define COPIES 50

typedef struct {
    char name[64];
    float samples[SCANALGO_SAMPLES];
} named_scan;

typedef struct {
    size_t count;
    int32_t values[MOST_VALUES];
} value_list;

static named_scan analysis_scans[MOST_SCANS];
static size_t analysis_count;
static named_scan advice_scans[MOST_SCANS];
static size_t advice_count;
static value_list gains, thresholds, targets;
static int failures;

static void fail(const char *what) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
}

static void *allocate(size_t count, size_t size) {
    void *memory = calloc(count, size);
    if (memory == NULL) {
        fprintf(stderr, "out of memory\n");
        exit(2);
    }
    return memory;
}

/* ---- The scans file --------------------------------------------------------------------- */

static int read_word(FILE *in, uint32_t *word) {
    unsigned long value = 0;
    if (fscanf(in, "%8lx", &value) != 1) return 0;
    *word = (uint32_t)value;
    return 1;
}

static int read_scan(FILE *in, named_scan *scan) {
    char label[16];
    unsigned count = 0;
    size_t i;
    if (fscanf(in, "%63s %15s %u:", scan->name, label, &count) != 3 || strcmp(label, "input") != 0 ||
        count != SCANALGO_SAMPLES) {
        return 0;
    }
    for (i = 0; i < SCANALGO_SAMPLES; ++i) {
        uint32_t word = 0;
        if (!read_word(in, &word)) return 0;
        memcpy(&scan->samples[i], &word, sizeof word);
    }
    return 1;
}

static int read_values(FILE *in, value_list *list) {
    unsigned count = 0;
    size_t i;
    if (fscanf(in, "%u:", &count) != 1 || count > MOST_VALUES) return 0;
    list->count = count;
    for (i = 0; i < list->count; ++i) {
        uint32_t word = 0;
        if (!read_word(in, &word)) return 0;
        memcpy(&list->values[i], &word, sizeof word);
    }
    return 1;
}

static int read_scans(const char *path) {
    char kind[32];
    int ok = 1;
    FILE *in = fopen(path, "r");
    if (in == NULL) return 0;
    while (ok && fscanf(in, "%31s", kind) == 1) {
        if (strcmp(kind, "analysis") == 0 && analysis_count < MOST_SCANS) {
            ok = read_scan(in, &analysis_scans[analysis_count++]);
        } else if (strcmp(kind, "advice") == 0 && advice_count < MOST_SCANS) {
            ok = read_scan(in, &advice_scans[advice_count++]);
        } else if (strcmp(kind, "gains") == 0) {
            ok = read_values(in, &gains);
        } else if (strcmp(kind, "thresholds") == 0) {
            ok = read_values(in, &thresholds);
        } else if (strcmp(kind, "targets") == 0) {
            ok = read_values(in, &targets);
        } else {
            ok = 0;
        }
    }
    fclose(in);
    return ok && analysis_count > 0 && advice_count > 0 && gains.count > 0 && thresholds.count > 0 &&
           targets.count > 0;
}

/* ---- Printing, as result_hex_dump prints ------------------------------------------------- */

static uint32_t bits_of(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

static void print_word(uint32_t word) { printf(" %08lx", (unsigned long)word); }
static void print_int(int32_t value) { print_word((uint32_t)value); }

static void print_curve(const char *name, const float *values, size_t count) {
    size_t i;
    printf("  %s %u:", name, (unsigned)count);
    for (i = 0; i < count; ++i) {
        if (i % 10 == 0) printf("\n   ");
        print_word(bits_of(values[i]));
    }
    printf("\n");
}

/* ---- Analyses ---------------------------------------------------------------------------- */

/* Every output of `count` scans. */
typedef struct {
    size_t count;
    float *display;
    uint8_t *found;
    int32_t *peak_pos;
    int32_t *peak_start_pos;
    int32_t *peak_end_pos;
    float *area;
} analyses;

static analyses make_analyses(size_t count) {
    analyses made;
    const size_t cells = count * SCANALGO_WINDOWS;
    made.count = count;
    made.display = allocate(count * SCANALGO_DISPLAY_POINTS, sizeof(float));
    made.found = allocate(cells, sizeof(uint8_t));
    made.peak_pos = allocate(cells, sizeof(int32_t));
    made.peak_start_pos = allocate(cells, sizeof(int32_t));
    made.peak_end_pos = allocate(cells, sizeof(int32_t));
    made.area = allocate(cells, sizeof(float));
    return made;
}

static void free_analyses(analyses *made) {
    free(made->display);
    free(made->found);
    free(made->peak_pos);
    free(made->peak_start_pos);
    free(made->peak_end_pos);
    free(made->area);
}

/* Bytes no analysis writes, so that a write where none belongs shows. */
static void fill_sentinel(analyses *made) {
    const size_t cells = made->count * SCANALGO_WINDOWS;
    memset(made->display, 0xa5, made->count * SCANALGO_DISPLAY_POINTS * sizeof(float));
    memset(made->found, 0xa5, cells);
    memset(made->peak_pos, 0xa5, cells * sizeof(int32_t));
    memset(made->peak_start_pos, 0xa5, cells * sizeof(int32_t));
    memset(made->peak_end_pos, 0xa5, cells * sizeof(int32_t));
    memset(made->area, 0xa5, cells * sizeof(float));
}

static int all_sentinel(const void *bytes, size_t size) {
    const unsigned char *byte = bytes;
    size_t i;
    for (i = 0; i < size; ++i) {
        if (byte[i] != 0xa5) return 0;
    }
    return 1;
}

static int untouched(const analyses *made) {
    const size_t cells = made->count * SCANALGO_WINDOWS;
    return all_sentinel(made->display, made->count * SCANALGO_DISPLAY_POINTS * sizeof(float)) &&
           all_sentinel(made->found, cells) && all_sentinel(made->peak_pos, cells * sizeof(int32_t)) &&
           all_sentinel(made->peak_start_pos, cells * sizeof(int32_t)) &&
           all_sentinel(made->peak_end_pos, cells * sizeof(int32_t)) && all_sentinel(made->area, cells * sizeof(float));
}

/* Which outputs a call is given: bit 0 display, 1 found, 2 peak_pos, 3 peak_start_pos,
 * 4 peak_end_pos, 5 area. */
enum { ALL_OUTPUTS = 0x3f };

static scanalgo_analyses outputs_of(const analyses *made, unsigned given) {
    scanalgo_analyses out;
    out.display = (given & 1u) ? made->display : NULL;
    out.found = (given & 2u) ? made->found : NULL;
    out.peak_pos = (given & 4u) ? made->peak_pos : NULL;
    out.peak_start_pos = (given & 8u) ? made->peak_start_pos : NULL;
    out.peak_end_pos = (given & 16u) ? made->peak_end_pos : NULL;
    out.area = (given & 32u) ? made->area : NULL;
    return out;
}

/* Whether the given outputs of `made` hold, row after row, the rows of `expected` repeated, and
 * the others are untouched. */
static int same_rows(const analyses *made, const analyses *expected, unsigned given) {
    const size_t points = SCANALGO_DISPLAY_POINTS, windows = SCANALGO_WINDOWS;
    size_t row;
    for (row = 0; row < made->count; ++row) {
        const size_t from = row % expected->count;
#define SAME(field, width, bit)                                                                           \
    if (given & (bit)) {                                                                                  \
        if (memcmp(made->field + row * (width), expected->field + from * (width),                         \
                   (width) * sizeof *made->field) != 0)                                                   \
            return 0;                                                                                     \
    } else if (!all_sentinel(made->field + row * (width), (width) * sizeof *made->field)) {              \
        return 0;                                                                                         \
    }
        SAME(display, points, 1u)
        SAME(found, windows, 2u)
        SAME(peak_pos, windows, 4u)
        SAME(peak_start_pos, windows, 8u)
        SAME(peak_end_pos, windows, 16u)
        SAME(area, windows, 32u)
#undef SAME
    }
    return 1;
}

static void print_analyses(const analyses *made) {
    static const char *const window_names[SCANALGO_WINDOWS] = {"pin040", "pin080", "pin120", "pin160", "pin200"};
    size_t i, w;
    for (i = 0; i < analysis_count; ++i) {
        printf("analysis %s\n  code: 00000000\n", analysis_scans[i].name);
        print_curve("input", analysis_scans[i].samples, SCANALGO_SAMPLES);
        print_curve("displayData", made->display + i * SCANALGO_DISPLAY_POINTS, SCANALGO_DISPLAY_POINTS);
        for (w = 0; w < SCANALGO_WINDOWS; ++w) {
            const size_t cell = i * SCANALGO_WINDOWS + w;
            printf("  %s:", window_names[w]);
            print_word(made->found[cell]);
            print_word(bits_of(made->area[cell]));
            print_int(made->peak_pos[cell]);
            print_int(made->peak_start_pos[cell]);
            print_int(made->peak_end_pos[cell]);
            printf("\n");
        }
    }
}

static float *copies_of_scans(size_t copies) {
    float *scans = allocate(copies * analysis_count * SCANALGO_SAMPLES, sizeof(float));
    size_t i;
    for (i = 0; i < copies * analysis_count; ++i) {
        memcpy(scans + i * SCANALGO_SAMPLES, analysis_scans[i % analysis_count].samples, sizeof analysis_scans[0].samples);
    }
    return scans;
}

static void analyse_and_print(void) {
    /* Outputs left NULL: none, each alone, display alone given, the integers alone, all. */
    static const unsigned given_sets[] = {0x3e, 0x01, 0x22, 0x1c, 0x10, 0x00};
    const size_t count = COPIES * analysis_count;
    float *scans = copies_of_scans(COPIES);
    analyses first = make_analyses(analysis_count);
    analyses many = make_analyses(count);
    scanalgo_analyses out = outputs_of(&first, ALL_OUTPUTS);
    size_t set;
    int threads;

    if (scanalgo_analyse(scans, analysis_count, 1, &out) != SCANALGO_OK) fail("the analyses on one thread");
    for (threads = 1; threads <= 4; threads += 3) {
        fill_sentinel(&many);
        out = outputs_of(&many, ALL_OUTPUTS);
        if (scanalgo_analyse(scans, count, threads, &out) != SCANALGO_OK || !same_rows(&many, &first, ALL_OUTPUTS)) {
            fail(threads == 1 ? "many scans on one thread" : "many scans on four threads");
        }
    }
    for (set = 0; set < sizeof given_sets / sizeof given_sets[0]; ++set) {
        /* One thread: stretches of 1024 scans; three: one stretch on three threads. */
        for (threads = 1; threads <= 3; threads += 2) {
            fill_sentinel(&many);
            out = outputs_of(&many, given_sets[set]);
            if (scanalgo_analyse(scans, count, threads, &out) != SCANALGO_OK ||
                !same_rows(&many, &first, given_sets[set])) {
                fprintf(stderr, "outputs given: 0x%02x, threads: %d\n", given_sets[set], threads);
                fail("outputs left NULL");
            }
        }
    }
    print_analyses(&first);
    free_analyses(&many);
    free_analyses(&first);
    free(scans);
}

static void check_analysis_refusals(void) {
    const size_t too_many = SIZE_MAX / (SCANALGO_SAMPLES * sizeof(float)) + 1;
    float *scans = copies_of_scans(1);
    analyses made = make_analyses(1);
    scanalgo_analyses out = outputs_of(&made, ALL_OUTPUTS);
    struct {
        const char *what;
        const float *scans;
        size_t count;
        int threads;
        const scanalgo_analyses *out;
        int status;
    } cases[8];
    size_t i;
#define CASE(n, what_, scans_, count_, threads_, out_, status_) \
    cases[n].what = what_;                                      \
    cases[n].scans = scans_;                                    \
    cases[n].count = count_;                                    \
    cases[n].threads = threads_;                                \
    cases[n].out = out_;                                        \
    cases[n].status = status_;
    CASE(0, "scans NULL", NULL, 1, 1, &out, SCANALGO_ERR_INVALID_ARGUMENT)
    CASE(1, "out NULL", scans, 1, 1, NULL, SCANALGO_ERR_INVALID_ARGUMENT)
    CASE(2, "threads 0", scans, 1, 0, &out, SCANALGO_ERR_INVALID_ARGUMENT)
    CASE(3, "threads -1", scans, 1, -1, &out, SCANALGO_ERR_INVALID_ARGUMENT)
    CASE(4, "more scans than size_t counts bytes of", scans, too_many, 1, &out, SCANALGO_ERR_INVALID_ARGUMENT)
    CASE(5, "SIZE_MAX scans", scans, SIZE_MAX, 1, &out, SCANALGO_ERR_INVALID_ARGUMENT)
    CASE(6, "no scans, all NULL", NULL, 0, 1, NULL, SCANALGO_OK)
    CASE(7, "no scans, threads 0", NULL, 0, 0, NULL, SCANALGO_ERR_INVALID_ARGUMENT)
#undef CASE
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        fill_sentinel(&made);
        if (scanalgo_analyse(cases[i].scans, cases[i].count, cases[i].threads, cases[i].out) != cases[i].status ||
            !untouched(&made)) {
            fail(cases[i].what);
        }
    }
    free_analyses(&made);
    free(scans);
}

/* ---- Gain advice ------------------------------------------------------------------------- */

typedef int (*advise_function)(const float *, size_t, const int32_t *, const int32_t *, const int32_t *, uint8_t *,
                               int32_t *);

/* `count` scans with a gain case each, and their advice. */
typedef struct {
    size_t count;
    float *scans;
    int32_t *gain;
    int32_t *threshold;
    int32_t *target;
    uint8_t *scan_again;
    int32_t *suggest_gain;
} advice_cases;

static advice_cases make_advice_cases(size_t count) {
    advice_cases made;
    made.count = count;
    made.scans = allocate(count * SCANALGO_SAMPLES, sizeof(float));
    made.gain = allocate(count, sizeof(int32_t));
    made.threshold = allocate(count, sizeof(int32_t));
    made.target = allocate(count, sizeof(int32_t));
    made.scan_again = allocate(count, sizeof(uint8_t));
    made.suggest_gain = allocate(count, sizeof(int32_t));
    return made;
}

static void free_advice_cases(advice_cases *made) {
    free(made->scans);
    free(made->gain);
    free(made->threshold);
    free(made->target);
    free(made->scan_again);
    free(made->suggest_gain);
}

static int advise(advise_function variant, const advice_cases *made) {
    return variant(made->scans, made->count, made->gain, made->threshold, made->target, made->scan_again,
                   made->suggest_gain);
}

/* Every gain case of each advice scan in one call, printed in the hex dump's order. */
static void advise_and_print(void) {
    static const char *const variant_names[2] = {"f", "t"};
    const advise_function variants[2] = {scanalgo_advise_f, scanalgo_advise_t};
    advice_cases all = make_advice_cases(gains.count * thresholds.count * targets.count);
    size_t s, v, i;
    for (i = 0; i < all.count; ++i) {
        all.gain[i] = gains.values[i / (thresholds.count * targets.count)];
        all.threshold[i] = thresholds.values[i / targets.count % thresholds.count];
        all.target[i] = targets.values[i % targets.count];
    }
    for (s = 0; s < advice_count; ++s) {
        for (i = 0; i < all.count; ++i) {
            memcpy(all.scans + i * SCANALGO_SAMPLES, advice_scans[s].samples, sizeof advice_scans[s].samples);
        }
        for (v = 0; v < 2; ++v) {
            if (advise(variants[v], &all) != SCANALGO_OK) fail("gain advice");
            for (i = 0; i < all.count; ++i) {
                printf("advice %s %s", variant_names[v], advice_scans[s].name);
                print_int(all.gain[i]);
                print_int(all.threshold[i]);
                print_int(all.target[i]);
                print_int(0);
                print_word(all.scan_again[i]);
                print_int(all.suggest_gain[i]);
                printf("\n");
            }
        }
    }
    free_advice_cases(&all);
}

/* More scans than one stretch of advice, each with a gain case of its own, against one call a
 * scan; outputs left NULL; the refusals. */
static void check_advice(void) {
    const size_t too_many = SIZE_MAX / (SCANALGO_SAMPLES * sizeof(float)) + 1;
    advice_cases many = make_advice_cases(4100);
    const float *scans = many.scans;
    uint8_t again_alone = 0xa5;
    int32_t suggest_alone = 0;
    size_t i;
    for (i = 0; i < many.count; ++i) {
        memcpy(many.scans + i * SCANALGO_SAMPLES, advice_scans[i % advice_count].samples, sizeof advice_scans[0].samples);
        many.gain[i] = gains.values[i % gains.count];
        many.threshold[i] = thresholds.values[i / 7 % thresholds.count];
        many.target[i] = targets.values[i / 3 % targets.count];
    }
    if (advise(scanalgo_advise_t, &many) != SCANALGO_OK) fail("many advices");
    for (i = 0; i < many.count; ++i) {
        const float *scan = scans + i * SCANALGO_SAMPLES;
        if (scanalgo_advise_t(scan, 1, many.gain + i, many.threshold + i, many.target + i, &again_alone, NULL) !=
                SCANALGO_OK ||
            scanalgo_advise_t(scan, 1, many.gain + i, many.threshold + i, many.target + i, NULL, &suggest_alone) !=
                SCANALGO_OK ||
            again_alone != many.scan_again[i] || suggest_alone != many.suggest_gain[i]) {
            fail("advice of one scan, an output left NULL");
            break;
        }
    }
    if (scanalgo_advise_f(scans, many.count, many.gain, many.threshold, many.target, NULL, NULL) != SCANALGO_OK) {
        fail("no advice output");
    }

    memset(many.scan_again, 0xa5, many.count);
    memset(many.suggest_gain, 0xa5, many.count * sizeof(int32_t));
    if (scanalgo_advise_f(NULL, 1, many.gain, many.threshold, many.target, many.scan_again, many.suggest_gain) !=
            SCANALGO_ERR_INVALID_ARGUMENT ||
        scanalgo_advise_f(scans, 1, NULL, many.threshold, many.target, many.scan_again, many.suggest_gain) !=
            SCANALGO_ERR_INVALID_ARGUMENT ||
        scanalgo_advise_t(scans, 1, many.gain, NULL, many.target, many.scan_again, many.suggest_gain) !=
            SCANALGO_ERR_INVALID_ARGUMENT ||
        scanalgo_advise_t(scans, 1, many.gain, many.threshold, NULL, many.scan_again, many.suggest_gain) !=
            SCANALGO_ERR_INVALID_ARGUMENT ||
        scanalgo_advise_f(scans, too_many, many.gain, many.threshold, many.target, many.scan_again,
                          many.suggest_gain) != SCANALGO_ERR_INVALID_ARGUMENT ||
        scanalgo_advise_t(NULL, 0, NULL, NULL, NULL, NULL, NULL) != SCANALGO_OK ||
        !all_sentinel(many.scan_again, many.count) || !all_sentinel(many.suggest_gain, many.count * sizeof(int32_t))) {
        fail("advice refusals");
    }
    free_advice_cases(&many);
}

static void check_messages(void) {
    static const int statuses[] = {SCANALGO_OK, SCANALGO_ERR_INVALID_ARGUMENT, SCANALGO_ERR_NO_MEMORY,
                                   SCANALGO_ERR_INTERNAL};
    size_t i, j;
    for (i = 0; i < sizeof statuses / sizeof statuses[0]; ++i) {
        if (scanalgo_strerror(statuses[i]) == NULL || scanalgo_strerror(statuses[i])[0] == '\0') fail("a message");
        for (j = 0; j < i; ++j) {
            if (strcmp(scanalgo_strerror(statuses[i]), scanalgo_strerror(statuses[j])) == 0) fail("two codes, one message");
        }
    }
    if (scanalgo_strerror(-100) == NULL || scanalgo_strerror(7) == NULL) fail("the message of an unknown code");
    if (scanalgo_version() == NULL || strchr(scanalgo_version(), '.') == NULL) fail("the version");
}

int main(int argc, char **argv) {
#if defined(_WIN32)
    /* "\n" stays one byte, as in the hex dump. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 2 || !read_scans(argv[1])) {
        fprintf(stderr, "usage: c_consumer SCANS_FILE (the output of result_hex_dump --scans)\n");
        return 2;
    }
    analyse_and_print();
    check_analysis_refusals();
    advise_and_print();
    check_advice();
    check_messages();
    if (fflush(stdout) != 0) return 1;
    return failures == 0 ? 0 : 1;
}
