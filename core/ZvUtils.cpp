/*
 * Turns numbers into text and back, and moves values along tables of round steps. Stepping splits
 * a value into sign, decade and logarithmic fraction, compares the fraction with the table and
 * rebuilds the result from the entry found. Parsing has a silent layer, which reports success as a
 * bool, and a layer above it that shows a message and returns a fallback. The formatting and
 * parsing go through to_chars and from_chars, which ignore the locale.
 */
#include "core/ZvUtils.h"

#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

// A step table must ascend and run from 1 to 10. Searching up takes the first larger entry,
// searching down the last smaller one, and the closing 10 gives every fraction below 1 an entry
// above it.
const double NudgeSteps[14] = {1.0, 1.2, 1.4, 1.7, 2.0,  2.5, 3.0,
                               3.5, 4.2, 5.0, 6.0, 7.07, 8.5, 10.0};

const double DinkySteps[66] = {1.0,  1.04, 1.08, 1.12, 1.16, 1.2,  1.24, 1.28, 1.32, 1.36, 1.4,
                               1.46, 1.52, 1.58, 1.64, 1.7,  1.76, 1.82, 1.88, 1.94, 2.0,  2.08,
                               2.16, 2.24, 2.32, 2.4,  2.5,  2.63, 2.76, 2.88, 3.0,  3.1,  3.2,
                               3.3,  3.4,  3.5,  3.64, 3.78, 3.92, 4.06, 4.2,  4.36, 4.52, 4.68,
                               4.84, 5.0,  5.2,  5.4,  5.6,  5.8,  6.0,  6.2,  6.4,  6.6,  6.8,
                               7.07, 7.3,  7.6,  7.9,  8.2,  8.5,  8.8,  9.1,  9.4,  9.7,  10.0};

namespace {
const double CoarseSteps[3] = {1.0, 2.0, 5.0};
const double TenSteps[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Position of |v| within its decade, after nudging it by factor so that a value sitting on a
// table entry (or within rounding noise of one) steps off it.
struct Decade {
    double sign;
    double floorLog;
    double fraction;
};

// The factor moves the logarithm by about 4.3e-6, far more than rounding does. For v = 10 a factor
// of 1.00001 gives floorLog 1 and a fraction just above 0; 0.99999 gives floorLog 0 and a fraction
// just below 1. So a step up looks in the decade above and a step down in the one below.
Decade DecadeOf(double v, double factor) {
    Decade d;
    d.sign = v < 0 ? -1.0 : 1.0;
    double L = Log10(std::fabs(v) * factor);
    d.floorLog = std::floor(L);
    d.fraction = L - d.floorLog;
    return d;
}

double FromDecade(const Decade& d, double mantissa) {
    return d.sign * Pow10(d.floorLog + Log10(mantissa));
}

// With NudgeSteps, 2 becomes 2.00002, whose fraction lies just past the entry 2.0, so the result
// is 2.5; 10 goes to 12. Zero returns early because it has no logarithm.
double StepUpInTable(double v, const double* table, int n, const char* failure) {
    if (v == 0) return 0;
    Decade d = DecadeOf(v, 1.00001);
    for (int i = 0; i < n; ++i)
        if (Log10(table[i]) > d.fraction) return FromDecade(d, table[i]);
    // An infinity or NaN gets here: its fraction is NaN, which no comparison accepts, and v goes
    // back unchanged.
    ShowError(failure);
    return v;
}

// Mirrors StepUpInTable from the top of the table: with NudgeSteps, 10 goes to 8.5 and 1 to 0.85.
double StepDownInTable(double v, const double* table, int n, const char* failure) {
    if (v == 0) return 0;
    Decade d = DecadeOf(v, 0.99999);
    for (int i = n - 1; i >= 0; --i)
        if (Log10(table[i]) < d.fraction) return FromDecade(d, table[i]);
    ShowError(failure);
    return v;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Trims blanks and returns the inner range; the number syntax starts with a sign, a digit or
// a decimal point (this keeps "inf", "nan" and hex forms out).
bool NumberRange(const std::string& text, const char*& first, const char*& last) {
    // Both pointers lead into text itself, so they are valid only as long as the caller's string
    // is. Text that is empty or all blanks returns false.
    first = text.data();
    last = text.data() + text.size();
    while (first < last && IsBlank(*first))
        ++first;
    while (last > first && IsBlank(last[-1]))
        --last;
    if (first == last) return false;
    return true;
}
} // namespace

std::string FormatNumber(double v) {
    char buffer[64];
    // to_chars with a precision is printf's %g in the C locale, whatever the desktop's locale.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 5);
    std::string digits(buffer, result.ptr);
    // Pads short text only; a longer one such as "-1.2346e-05", 11 characters, stays whole.
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
    return digits;
}

std::string FormatRecordNumber(double v) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string AppendLineEnd(const std::string& s) {
    return s + "\r\n";
}

std::string StripUnits(const std::string& label) {
    // The search starts at 1, so a label that opens with " (" is not cut to nothing there. The
    // first match wins: "A (b) (c)" gives "A".
    for (std::size_t i = 1; i + 2 <= label.size(); ++i)
        if (label[i] == ' ' && label[i + 1] == '(') return label.substr(0, i);
    return label;
}

// A fraction above that of 5 keeps m at 10, so 7 gives 10; 0.03 has floorLog -2 and gives 0.05.
double NextHighest(double v) {
    if (v == 0) return 0;
    Decade d = DecadeOf(v, 1.00001);
    double m = 10.0;
    for (double c : CoarseSteps)
        if (Log10(c) > d.fraction) {
            m = c;
            break;
        }
    return FromDecade(d, m);
}

double NextLowest(double v) {
    if (v == 0) return 0;
    Decade d = DecadeOf(v, 0.99999);
    // Stays 0.5 only if no entry lies below the fraction, as when it is exactly 0; the result is
    // then the 5 of the decade below.
    double m = 0.5;
    for (int i = 2; i >= 0; --i)
        if (Log10(CoarseSteps[i]) < d.fraction) {
            m = CoarseSteps[i];
            break;
        }
    return FromDecade(d, m);
}

double NextHighestThisArray(double v, const double* table, int n) {
    return StepUpInTable(v, table, n, "Internal Error:  NextHighestThisArray Failed");
}

double NextLowestThisArray(double v, const double* table, int n) {
    return StepDownInTable(v, table, n, "Internal Error:  NextLowestThisArray Failed");
}

double NextHighest10(double v) {
    return StepUpInTable(v, TenSteps, 10, "Internal Error:  NextHighest10 Failed");
}

// Leaves value untouched on failure. The sign is taken off by hand because from_chars does not
// accept a plus; the test after it then refuses "inf", "nan" and a second sign as in "+-3".
bool ParseNumber(const std::string& text, double& value) {
    const char* first;
    const char* last;
    if (!NumberRange(text, first, last)) return false;
    bool negative = false;
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.'))
        return false;
    double parsed = 0;
    auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    // Leftover text, as in "3 V", fails here, and so does a number out of range, such as "1e999".
    if (result.ec != std::errc() || result.ptr != last) return false;
    value = negative ? -parsed : parsed;
    return true;
}

bool ParseInt(const std::string& text, int& value) {
    const char* first;
    const char* last;
    if (!NumberRange(text, first, last)) return false;
    if (*first == '+') {
        ++first;
        // Without this test "+-5" would be read as -5, since from_chars takes a minus itself.
        if (first == last || *first == '-') return false;
    }
    int parsed = 0;
    auto result = std::from_chars(first, last, parsed);
    if (result.ec != std::errc() || result.ptr != last) return false;
    value = parsed;
    return true;
}

int StrToIntOr(const std::string& text, int fallback) {
    int value;
    if (ParseInt(text, value)) return value;
    ShowMessageBox("Cannot convert \"" + text + "\" to an Integer");
    return fallback;
}

double StrToNumberOr(const std::string& text, double fallback) {
    double value;
    if (ParseNumber(text, value)) return value;
    ShowMessageBox("Cannot convert \"" + text + "\" to a Number");
    return fallback;
}

double StrToNumberInRange(const std::string& text, double fallback, double limitA, double limitB) {
    double value;
    if (!ParseNumber(text, value)) {
        ShowMessageBox("Cannot convert \"" + text + "\" to a Number");
        return fallback;
    }
    // A number outside the limits is moved to the nearer one without a message. The limits may
    // come in either order, while std::clamp needs the lower first.
    return std::clamp(value, std::min(limitA, limitB), std::max(limitA, limitB));
}

// The quotient can miss a whole number by a rounding error, one more reason for the factor in
// DecadeOf.
double Log10(double x) {
    return std::log(x) / std::log(10.0);
}
double Pow10(double x) {
    return std::exp(x * std::log(10.0));
}

// Rounds toward minus infinity, not zero: -0.3 with step 0.25 gives -0.5. A step of 0 means no
// grid and would otherwise divide by zero.
double FloorToStep(double v, double step) {
    if (step == 0) return v;
    return std::floor(v / step) * step;
}

// Halves go up: 0.375 with step 0.25 gives 0.5, and -0.125 gives 0.
double RoundToStep(double v, double step) {
    return FloorToStep(v + 0.5 * step, step);
}

double PositiveOr(double v, const std::string& name) {
    if (v <= 0) {
        ShowError(name + " <= 0.");
        // A tiny positive number rather than 0, so the result can still be a divisor or go into a
        // logarithm.
        return 1e-10;
    }
    return v;
}

double NonNegativeOr(double v, const std::string& name) {
    if (v < 0) {
        ShowError(name + " < 0.");
        return 0;
    }
    return v;
}

int ClampInt(int v, int a, int b) {
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

int TruncateToInt(double v, int low, int high, int ifNaN) {
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it. Likewise the bounds are tested before the cast, not after.
    if (std::isnan(v)) return ifNaN;
    if (v > high) return high;
    if (v < low) return low;
    return static_cast<int>(v);
}

// A run of separators counts as one, so "1, 2" has two fields and no field is ever empty.
int SplitFields(const std::string& text, std::string* fields, int maxFields) {
    int count = 0;
    bool inField = false;
    for (char c : text) {
        bool separator = c == ' ' || c == '\r' || c == '\n' || c == ',';
        if (separator) {
            inField = false;
            continue;
        }
        if (!inField) {
            // The first maxFields fields are already filled at this point.
            if (count >= maxFields) return -2;
            ++count;
            inField = true;
        }
        fields[count - 1] += c;
    }
    return count;
}

// Writes no terminating zero; the length is the returned pointer minus out.
char* WriteShortest(double v, char* out) {
    // Without a precision to_chars writes the shortest text that reads back as v exactly.
    return std::to_chars(out, out + MaxShortestChars, v).ptr;
}
