// Compiled by the no-fused-multiply-add test with contraction on, and by the no-x87-arithmetic test
// for the x87, each of which must find its instructions in it: a check that finds none here would
// find none anywhere.
float scalarFloat(float a, float b, float c) { return a * b + c; }
double scalarDouble(double a, double b, double c) { return a * b - c; }
void vectorFloat(float* __restrict x, const float* __restrict y, const float* __restrict z, int n) {
    for (int i = 0; i < n; ++i) x[i] = x[i] * y[i] + z[i];
}
