#pragma once
// Reading a number a user typed into a host's parameter field. Hosts run in every locale, so
// the C library's readers (which follow the process's locale) would take "1.5" for 1 in some.

namespace tallowmere::vst3 {

// The longest decimal number at the start of `text`, after leading blanks: optional sign,
// digits with an optional point, optional exponent; the rest is ignored. No number reads 0, as
// do null text and numbers beyond the range of a double.
double readLeadingNumber(const char* text);

} // namespace tallowmere::vst3
