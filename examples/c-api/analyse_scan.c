/* Reads one scan (1200 numbers; lines starting with # are skipped), asks for gain advice and
 * analyses it, through <scanalgo/scanalgo.h>.
 *   cc -std=c99 analyse_scan.c $(pkg-config --cflags --libs scanalgo) -o analyse_scan
 *   ./analyse_scan examples/scans/clear-peaks.txt */
#include <scanalgo/scanalgo.h>

#include <stdio.h>

static int read_scan(const char *path, float *scan) {
    FILE *in = fopen(path, "r");
    int read = 0, c;
    if (in == NULL) return 0;
    while (read < SCANALGO_SAMPLES && (c = fgetc(in)) != EOF) {
        if (c == '#') {
            while ((c = fgetc(in)) != EOF && c != '\n') continue;
        } else if (ungetc(c, in) == EOF || fscanf(in, "%f", &scan[read++]) != 1) {
            break;
        }
    }
    fclose(in);
    return read == SCANALGO_SAMPLES;
}

int main(int argc, char **argv) {
    static float scan[SCANALGO_SAMPLES], display[SCANALGO_DISPLAY_POINTS], area[SCANALGO_WINDOWS];
    uint8_t found[SCANALGO_WINDOWS], scan_again;
    int32_t peak_pos[SCANALGO_WINDOWS], peak_start[SCANALGO_WINDOWS], peak_end[SCANALGO_WINDOWS];
    const int32_t gain = 100, threshold = 1500, target = 3000;
    int32_t suggest_gain;
    scanalgo_analyses out;
    int status, w;

    if (argc != 2 || !read_scan(argv[1], scan)) {
        fprintf(stderr, "usage: analyse_scan FILE (of %d samples)\n", SCANALGO_SAMPLES);
        return 2;
    }
    status = scanalgo_advise_f(scan, 1, &gain, &threshold, &target, &scan_again, &suggest_gain);
    if (status != SCANALGO_OK) {
        fprintf(stderr, "advice: %s\n", scanalgo_strerror(status));
        return 1;
    }
    printf("scan again: %s (gain %d)\n", scan_again ? "yes" : "no", (int)suggest_gain);

    out.display = display;
    out.found = found;
    out.peak_pos = peak_pos;
    out.peak_start_pos = peak_start;
    out.peak_end_pos = peak_end;
    out.area = area;
    status = scanalgo_analyse(scan, 1, 1, &out);
    if (status != SCANALGO_OK) {
        fprintf(stderr, "analysis: %s\n", scanalgo_strerror(status));
        return 1;
    }
    for (w = 0; w < SCANALGO_WINDOWS; ++w) {
        if (found[w]) {
            printf("window %d: peak at %d, edges %d..%d, area %.1f\n", w + 1, (int)peak_pos[w], (int)peak_start[w],
                   (int)peak_end[w], (double)area[w]);
        } else {
            printf("window %d: no peak\n", w + 1);
        }
    }
    return 0;
}
