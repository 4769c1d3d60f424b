/*
 * Turns the command line's words into a configured model and analyzer, and writes the measured
 * bins as CSV. Parse sorts the words into flags, valued options and positionals; the later steps
 * look options up by name and convert their text only when they need it. A model comes from a
 * title or from a model file, whose text can be read once and built from repeatedly. Configure
 * then applies constants and workbench files, and SetUpAnalyzer the measurement settings.
 * Functions that can refuse return false or null, and the caller must stop there, because settings
 * applied before the refusal stay in place.
 */
#include "cli/ZvCommandParts.h"

#include "app/ZvWorkbenchFile.h"
#include "core/ZvModel.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/xfer/XferMeasurement.h"
#include "modelfile/ZvModelFile.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace batch {

namespace {
bool Contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Runs fn with a sink that counts boxes; true when fn succeeded and nothing was reported.
template <class Fn> bool Silently(Fn fn) {
    platform::CountingSink sink;
    bool ok = fn();
    return ok && sink.Count == 0;
}
} // namespace

// The scan does not stop at a match, so a repeated option takes its last value. The pointer refers
// into Options and lasts only while that list is unchanged; null means the option was not given.
const std::string* Arguments::Last(const std::string& name) const {
    const std::string* found = nullptr;
    for (const auto& [key, value] : Options)
        if (key == name) found = &value;
    return found;
}

bool Arguments::Has(const std::string& flag) const {
    return Contains(Flags, flag);
}

void UsageError(const std::string& text) {
    std::fprintf(stderr, "zelvo-cli: %s\n", text.c_str());
}

bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
           Arguments& parsed, const std::vector<std::string>& flags) {
    // Starts at 1 because args[0] is not treated as an argument. The order of the tests matters:
    // flags are matched before the check for a leading "--", and only words with that prefix can
    // be unknown options, so "-" and "-5" count as positionals.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            parsed.Help = true;
        } else if (Contains(flags, a)) {
            parsed.Flags.push_back(a);
        } else if (a.rfind("--", 0) != 0) {
            parsed.Positional.push_back(a);
        } else if (!Contains(valued, a)) {
            UsageError("unknown option " + a);
            return false;
        } else if (i + 1 >= args.size()) {
            UsageError("option " + a + " needs a value");
            return false;
        } else {
            // The next word is taken as the value whatever it looks like, so "--from -5" works,
            // and "--csv --help" names a file instead of asking for help. The increment keeps the
            // loop from reading the value again as a word.
            parsed.Options.emplace_back(a, args[++i]);
        }
    }
    return true;
}

bool Number(const std::string& text, double& value) {
    if (ParseNumber(text, value)) return true;
    ShowError("Cannot convert \"" + text + "\" to a Number");
    return false;
}

bool Integer(const std::string& text, int& value) {
    if (ParseInt(text, value)) return true;
    ShowError("Cannot convert \"" + text + "\" to an Integer");
    return false;
}

bool NumberOption(const Arguments& a, const std::string& name, double& value) {
    const std::string* text = a.Last(name);
    // An option not given counts as success and leaves value alone, so the caller must put its
    // default there first.
    return !text || Number(*text, value);
}

bool CsvNameGiven(const Arguments& a) {
    const std::string* csv = a.Last("--csv");
    if (!csv || !csv->empty()) return true;
    UsageError("--csv needs a file name (- for standard output)");
    return false;
}

std::unique_ptr<ZvModel> CreateModel(const std::string& title) {
    if (IsModelFilePath(title)) {
        std::vector<std::string> errors;
        std::unique_ptr<ZvModel> model = ReadModelFile(title, errors);
        for (const std::string& e : errors)
            ShowError(e);
        return model;
    }
    int index = FindModel(title);
    if (index < 0) {
        ShowWarning("Could not find model " + title);
        return nullptr;
    }
    return std::unique_ptr<ZvModel>(LoadModel(index));
}

bool ReadModelSource(const std::string& titleOrPath, ModelSource& source) {
    // Text left empty of a value marks a title that is not a model file; CreateModel tests exactly
    // that to decide between loading by title and parsing the text.
    source = {titleOrPath, std::nullopt, {}};
    if (!IsModelFilePath(titleOrPath)) return true;
    std::ifstream in(titleOrPath, std::ios::binary);
    // One byte more than the limit is asked for, so a file that is too large shows itself by
    // filling the extra byte, without being read to its end.
    std::string text(MaxModelFileBytes + 1, '\0');
    if (in) in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (!in.is_open() || text.size() > MaxModelFileBytes) {
        // The reader's own messages for a file it cannot take.
        std::vector<std::string> errors;
        // Run only for the errors it collects; the model it may return is dropped. Should it find
        // nothing to report, the general message below still tells the user why the call failed.
        ReadModelFile(titleOrPath, errors);
        for (const std::string& e : errors)
            ShowError(e);
        if (errors.empty()) ShowError("Cannot open " + titleOrPath);
        return false;
    }
    source.Text = std::move(text);
    source.File = titleOrPath;
    return true;
}

namespace {
// A decimal text as digits times 10^exponent; false for anything else or too many digits.
bool ReadDecimal(const std::string& text, std::int64_t& digits, int& exponent) {
    std::size_t i = text.find_first_not_of(' ');
    // For a blank text npos + 1 wraps to 0, which is harmless because the next line returns before
    // end is used.
    const std::size_t end = text.find_last_not_of(' ') + 1;
    if (i == std::string::npos) return false;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    digits = 0;
    exponent = 0;
    int count = 0;
    bool any = false, point = false;
    for (; i < end && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        any = true;
        // Leading zeros are not counted, so "0.000123" uses three of the 18 digits allowed.
        // Eighteen digits always fit in 64 bits, which keeps the multiplication below from
        // overflowing.
        if (digits != 0 || text[i] != '0') ++count;
        if (count > 18) return false;
        digits = digits * 10 + (text[i] - '0');
        // Each digit after the point lowers the exponent by one: "0.05" ends as digits 5 and
        // exponent -2, and "1.50" as 150 and -2.
        if (point) --exponent;
    }
    if (!any) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        int e = 0;
        // from_chars does not accept a leading plus, so one is stepped over here. The whole rest
        // of the text must be consumed, otherwise the text is not a decimal.
        const auto [p, ec] =
            std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'), text.data() + end, e);
        if (ec != std::errc() || p != text.data() + end || e < -400 || e > 400) return false;
        exponent += e;
        i = end;
    }
    if (i != end) return false;
    if (negative) digits = -digits;
    return true;
}

__int128 Scaled(std::int64_t digits, int by) {
    __int128 v = digits;
    while (by-- > 0)
        v *= 10;
    return v;
}

// This is 10^30, far enough below the 128-bit maximum of about 1.7 * 10^38 to leave room for
// multiplying by a step index.
constexpr __int128 DecimalLimit = static_cast<__int128>(1000000000000000000) * 1000000000000;
} // namespace

bool DecimalRange::Read(const std::string& fromText, const std::string& toText,
                        const std::string& stepText) {
    if (!Number(fromText, from) || !Number(toText, to) || !Number(stepText, step)) return false;
    std::int64_t digits[3];
    int exponents[3];
    // Number has already accepted the three texts, so a failure here is not an error: it only
    // selects stepping in doubles instead of exact integers.
    decimal = ReadDecimal(fromText, digits[0], exponents[0]) &&
              ReadDecimal(toText, digits[1], exponents[1]) &&
              ReadDecimal(stepText, digits[2], exponents[2]);
    if (!decimal) return true;
    // All three values are brought to the smallest exponent so they become integers of one unit.
    // From 0 to 1 by 0.1 has exponents 0, 0 and -1, giving f = 0, t = 10 and s = 1 in tenths.
    exponent = std::min({exponents[0], exponents[1], exponents[2]});
    __int128* scaled[3] = {&f, &t, &s};
    for (int i = 0; i < 3; ++i) {
        // Beyond 30 digits k * STEP could overflow: such ranges step in doubles.
        if (exponents[i] - exponent > 12 ||
            (*scaled[i] = Scaled(digits[i], exponents[i] - exponent)) > DecimalLimit ||
            *scaled[i] < -DecimalLimit) {
            decimal = false;
            return true;
        }
    }
    return true;
}

// Gives the index of the last value, not the number of values: 0 to 1 by 0.1 yields 10, for eleven
// values. A negative result means the range is empty, as when STEP is 0 or points away from TO.
double DecimalRange::Last() const {
    if (!decimal) {
        // A last value that misses TO by a rounding error of the division still counts.
        return step == 0 ? -1 : std::floor((to - from) / step + 1e-9);
    }
    if (s == 0) return -1;
    // Both span and step are turned to suit a positive step, so a falling range divides the same
    // way as a rising one. The integer division drops a last partial step: 0 to 1 by 0.3 gives 10
    // / 3 = 3.
    const __int128 span = s > 0 ? t - f : f - t;
    const __int128 by = s > 0 ? s : -s;
    return span < 0 ? -1 : static_cast<double>(span / by);
}

double DecimalRange::Value(long k) const {
    // In doubles, 0 + 3 * 0.1 comes out as 0.30000000000000004. The exact path below forms 3 with
    // exponent -1, reads "3e-1" and returns the same double as a typed 0.3.
    if (!decimal) return from + k * step;
    // The decimal's text, read as the program reads numbers: the double nearest it.
    __int128 v = f + k * s;
    const bool negative = v < 0;
    if (negative) v = -v;
    char text[64];
    char* p = text + sizeof text;
    // Digits are written backwards from the end of the buffer. The test comes last so that zero
    // still produces one digit, and 64 characters hold any 128-bit value with its sign.
    do {
        *--p = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    if (negative) *--p = '-';
    std::string decimalText(p, text + sizeof text);
    decimalText += "e" + std::to_string(exponent);
    double value = 0;
    std::from_chars(decimalText.data(), decimalText.data() + decimalText.size(), value);
    return value;
}

std::unique_ptr<ZvModel> CreateModel(const ModelSource& source) {
    if (!source.Text) return CreateModel(source.Title);
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadModelText(*source.Text, source.Title, errors);
    for (const std::string& e : errors)
        ShowError(e);
    if (model) model->SourceFile = source.File;
    return model;
}

bool Configure(std::unique_ptr<ZvModel>& model,
               const std::vector<std::pair<std::string, std::string>>& options, Limits limits) {
    // Options are applied in the order they were given, since Parse keeps that order, and keys
    // other than these two are passed over. The model is taken by reference to its owner because
    // loading a workbench receives that owner; do not keep a raw pointer to the model across this
    // call.
    for (const auto& [key, value] : options) {
        if (key == "--set" && !SetConstant(*model, value, limits)) return false;
        if (key == "--load" &&
            !LoadWorkbenchFile(model, value, false, LoadModel, ZvOtherModel::Refuse))
            return false;
    }
    return true;
}

double DefaultSampleInterval(const ZvModel& model) {
    for (ZvInstrument* i : model.Bench->Scopes)
        if (auto* scope = dynamic_cast<ScopeAcquisition*>(i); scope && scope->Name == "MainScope")
            return scope->SampleInterval;
    // Zero stands for no main scope; RowInterval refuses it, so the user must then give an
    // interval.
    return 0;
}

bool RowInterval(const ZvModel& model, const std::optional<double>& given,
                 const std::string& option, double& every, bool quiet) {
    every = given ? *given : DefaultSampleInterval(model);
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    if (!(every > 0)) {
        ShowError(option + " must be greater than 0");
        return false;
    }
    const double step = model.Solver ? model.Solver->FixedStep() : 0.0;
    if (every < step) {
        // The same shortfall is treated in two ways. With a step of 1e-4, a given 1e-5 is refused,
        // while a scope interval of 1e-5 is raised to 1e-4, with a note unless quiet is set.
        // Without a solver the step is 0 and nothing is too short.
        if (given) {
            ShowError(option + " " + FormatValue(every) + " is shorter than the solver step of " +
                      FormatValue(step) + " s: its instants cannot be told apart.");
            return false;
        }
        if (!quiet)
            ShowNote("The scope's sample interval " + FormatValue(every) +
                     " s is shorter than the solver step: rows are " + FormatValue(step) +
                     " s apart.");
        every = step;
    }
    return true;
}

bool UntilReachable(const ZvModel& model, double until, const char* option) {
    // until counts from the model's present time, so a model that has already run has less left. A
    // NaN fails the comparison and is refused.
    if (model.Bench->Time + until <= model.ClockReach()) return true;
    ShowError(std::string(option) + " " + FormatValue(until) + " is beyond " +
              FormatValue(model.ClockReach()) + " s, where the model's clock stands still.");
    return false;
}

namespace {
bool MeasuresOpenLoop(const XferMeasurement& m) {
    for (int n = 1; n <= XferMeasurement::PairCount; ++n)
        if (m.PairShown(n) && m.Pair(n).Loop == ZvLoopKind::Open) return true;
    return false;
}
} // namespace

const std::vector<std::string> SineOptionNames = {"--from", "--to", "--points-per-decade",
                                                  "--amplitude", "--cycles"};

bool GivenSineOptions(const Arguments& a, SineOptions& sine) {
    sine.Sine = a.Has("--sine");
    // Without --sine, any of its options is refused instead of being silently ignored. The
    // pointers stored below refer into the arguments, which must outlive sine.
    if (!sine.Sine)
        for (const std::string& name : SineOptionNames)
            if (a.Last(name)) {
                UsageError(name + " goes with --sine");
                return false;
            }
    sine.From = a.Last("--from");
    sine.To = a.Last("--to");
    sine.PointsPerDecade = a.Last("--points-per-decade");
    sine.Amplitude = a.Last("--amplitude");
    sine.Cycles = a.Last("--cycles");
    return true;
}

namespace {
// The analyzer's sine settings with the options given applied, checked as the set-up dialog
// checks them.
bool SetUpSine(XferMeasurement& m, const SineOptions& o) {
    m.SetMethod(XferMethod::Sine);
    // Starts from the analyzer's current settings, so options not given keep their values. Nothing
    // but the method is changed until all the texts have converted, and the settings are then
    // handed over together.
    SineSettings s = m.GetSineSettings();
    if (o.From && !Number(*o.From, s.From)) return false;
    if (o.To && !Number(*o.To, s.To)) return false;
    if (o.PointsPerDecade && !Integer(*o.PointsPerDecade, s.PointsPerDecade)) return false;
    if (o.Amplitude && !Number(*o.Amplitude, s.Amplitude)) return false;
    if (o.Cycles && !Integer(*o.Cycles, s.Cycles)) return false;
    return m.SetSineSettings(s);
}
} // namespace

XferMeasurement* SetUpAnalyzer(ZvModel& model, const BodeOptions& o, const SineOptions& sine) {
    XferMeasurement* xfer = nullptr;
    for (ZvInstrument* i : model.Bench->Xfers)
        if (!xfer) xfer = dynamic_cast<XferMeasurement*>(i);
    if (!xfer) {
        ShowError("The model \"" + model.Title + "\" has no analyzer.");
        return nullptr;
    }
    // Exactly the set-up dialog's checks; its warnings do not refuse a value.
    XferMeasurement& m = *xfer;
    if (o.Order) {
        int n = 0;
        if (!Integer(*o.Order, n)) return nullptr;
        if (!m.OrderAccepted(n)) return nullptr;
        // The value is read back after setting, so one that the analyzer altered or ignored is
        // refused instead of being measured under the wrong number.
        if (!Silently([&] { return m.SetOrder(n) && m.Order == n; })) return nullptr;
    }
    if (o.TSample) {
        double tSample = 0;
        if (!Number(*o.TSample, tSample)) return nullptr;
        if (!m.SampleTimeAccepted(tSample)) return nullptr;
        if (!Silently([&] { return m.SetTSample(tSample) && m.tSample == tSample; }))
            return nullptr;
    }
    if (o.Average) {
        int n = 0;
        if (!Integer(*o.Average, n)) return nullptr;
        if (!m.SetAverages(n)) return nullptr;
    }
    if (sine.Sine && !SetUpSine(m, sine)) return nullptr;
    // A measurement the clock cannot reach the end of would run for ever (the sine's checks
    // include this).
    const double lasts = m.Averages * (m.tStartDelay + std::ldexp(m.tSample, m.Order));
    // The length is the start delay plus 2^Order samples, once per average: order 10 at 1e-4 s
    // with no delay and 4 averages lasts 0.4096 s. It must be computed after the options above
    // have been applied.
    if (!sine.Sine && !(model.Bench->Time + lasts <= model.ClockReach())) {
        ShowError("A measurement would last " + FormatValue(lasts) + " s: beyond " +
                  FormatValue(model.ClockReach()) + " s the model's clock stands still.");
        return nullptr;
    }
    // The named or the first measurement button's pair, when the model shows one; else the
    // selection.
    const int named = o.Button ? m.FindPair(o.Button) : 0;
    const int pair = named > 0 ? named : 1;
    // Output is dereferenced whenever Input is set, so callers must give both or neither. Without
    // them, a pair that is not shown is not selected and the analyzer keeps its present channels.
    if (o.Input ? !m.SelectPair(*o.Input, *o.Output) : (m.PairShown(pair) && !m.SelectPair(pair)))
        return nullptr;
    // Skipped when the variables were named explicitly, since the user then chose what to measure.
    if (o.OpenLoop && !o.Input && !MeasuresOpenLoop(m)) {
        ShowError("The model \"" + model.Title +
                  "\" has no measurement of the open loop: its analyzer would measure " +
                  (m.InputChannel ? m.InputChannel->GetName() : std::string("nothing")) + " to " +
                  (m.OutputChannel ? m.OutputChannel->GetName() : std::string("nothing")) +
                  ", whose margins are not the loop's. Measure the open loop with --input VAR "
                  "--output VAR, from the loop's error to its feedback, or read the closed loop "
                  "with --closed.");
        return nullptr;
    }
    return xfer;
}

Bin ReadBin(XferMeasurement& m, int k) {
    return {m.BinFrequency(k), m.BinGain(0, k), m.BinPhase(0, k)};
}

void WriteBins(XferMeasurement& m, std::ostream& csv) {
    if (m.GetMethod() == XferMethod::Sine) {
        csv << "Hz,Gain dB,Phase deg,Distortion\n";
        for (const SinePoint& p : m.SinePoints())
            csv << FormatValue(p.Hz) << ',' << FormatValue(p.GainDb) << ','
                << FormatValue(p.PhaseDeg) << ',' << FormatValue(p.Distortion) << '\n';
        return;
    }
    // Read once so the header and every row agree on whether the coherence column is there.
    const bool averaged = m.Averaged(0);
    csv << (averaged ? "Hz,Gain dB,Phase deg,Coherence\n" : "Hz,Gain dB,Phase deg\n");
    for (int k = 1; k <= m.BinCount(); ++k) {
        const Bin bin = ReadBin(m, k);
        csv << FormatValue(bin.Hz) << ',' << FormatValue(bin.GainDb) << ','
            << FormatValue(bin.PhaseDeg);
        if (averaged) csv << ',' << FormatValue(m.BinCoherence(0, k));
        csv << '\n';
    }
}

} // namespace batch
