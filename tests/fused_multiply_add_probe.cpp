// Compiled with contraction on by the no-fused-multiply-add test, which must find the fused
// multiply-adds in it: a check that finds none here would find none anywhere.
float scalarFloat(float a, float b, float c) { return a * b + c; }
double scalarDouble(double a, double b, double c) { return a * b - c; }
void vectorFloat(float* __restrict x, const float* __restrict y, const float* __restrict z, int n) {
    for (int i = 0; i < n; ++i) x[i] = x[i] * y[i] + z[i];
}
