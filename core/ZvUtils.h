#pragma once
// Number formatting, scale stepping, tolerant conversions and small numeric helpers shared by
// every subsystem. None of them keeps state.

#include <string>

// The one display format: general notation, 5 significant digits, right-aligned in 8.
std::string FormatNumber(double v);
// A number in a workbench record: general notation, up to 15 significant digits, C locale.
std::string FormatRecordNumber(double v);
// Room for the shortest exact text of any double: the longest is 24 characters,
// "-2.2250738585072014e-308".
inline constexpr int MaxShortestChars = 32;
// The shortest text that reads back as exactly v, C locale; infinities and NaN are inf, -inf,
// nan and -nan, as strtod reads them. Writes at out (MaxShortestChars of room) and returns the
// end of the text.
char* WriteShortest(double v, char* out);
// Appends the record end every written line carries: carriage return, line feed.
std::string AppendLineEnd(const std::string& s);
// Cuts a scope label ("Name (units)") back to the bare name.
std::string StripUnits(const std::string& label);

extern const double NudgeSteps[14];
extern const double DinkySteps[66];
constexpr int NudgeStepCount = 14;
constexpr int DinkyStepCount = 66;

// 1-2-5 steps; all keep the sign, work on the magnitude and return 0 for 0.
double NextHighest(double v);
double NextLowest(double v);
double NextHighestThisArray(double v, const double* table, int n);
double NextLowestThisArray(double v, const double* table, int n);
double NextHighest10(double v);

// Conversions: bad text shows "Cannot convert ..." and returns the fallback.
int StrToIntOr(const std::string& text, int fallback);
double StrToNumberOr(const std::string& text, double fallback);
double StrToNumberInRange(const std::string& text, double fallback, double limitA, double limitB);
// Silent parse used where a failure must not show a box; true when text is a number.
bool ParseNumber(const std::string& text, double& value);
bool ParseInt(const std::string& text, int& value);

double Log10(double x);
double Pow10(double x);
double FloorToStep(double v, double step);
double RoundToStep(double v, double step);
double PositiveOr(double v, const std::string& name);
double NonNegativeOr(double v, const std::string& name);
int ClampInt(int v, int a, int b);
// A double as an int on a scale from low to high (a pixel, a count, a number read from a
// file), defined for every double where a bare cast is not: a finite value is truncated toward
// zero and held to [low, high], +inf gives high and -inf low. NaN lies on neither side, so the
// caller names what it gives. When the bounds cross (a plot too small), a value above high
// gives high and any other low.
int TruncateToInt(double v, int low, int high, int ifNaN);

// Splits at blanks, carriage returns, line feeds and commas; appends field k to fields[k]
// (the caller passes maxFields empty strings). Returns the field count, or -2 as soon as a
// field beyond maxFields would start.
int SplitFields(const std::string& text, std::string* fields, int maxFields);
