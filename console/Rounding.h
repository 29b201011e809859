#pragma once
// Rounding as the console does it, for numbers written, entered and tones.

namespace qp {

// Rounded to the nearest whole number, halves away from zero, in integer
// arithmetic (the editor links no maths library for four roundings).
// Values too large to have a fraction, and NaN, come back as they are.
inline double roundHalfAway(double v) {
  if (!(v > -4.5e15 && v < 4.5e15)) return v;
  long long whole = static_cast<long long>(v);  // towards zero
  double fraction = v - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  else if (fraction <= -0.5) --whole;
  return static_cast<double>(whole);
}

}  // namespace qp
