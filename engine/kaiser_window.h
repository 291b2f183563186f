#pragma once
// Kaiser window: w[i] = I0(beta*sqrt(1 - ((i - m)/m)^2)) / I0(beta), m = (n - 1)/2.

// Weight of point i (0 .. n-1) of an n-point window.
double kaiserValue(double beta, int i, int n);

// Multiplies data[0 .. n-1] by the window in place. The engine's window (2048 points, beta 12)
// comes from one table shared by the whole process, built on first use; other windows are
// computed point by point.
void applyKaiserWindow(double* data, int n, double beta);
