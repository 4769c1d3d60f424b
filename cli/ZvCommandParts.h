#pragma once
// What the commands share: the parsed command line, the model set up from it, the analyzer set
// up from the bode options, and the bode rows. One copy, so run, bode and sweep cannot drift.

#include "cli/ZvBatch.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class XferMeasurement;
class ZvModel;

namespace batch {

// Parsed command line of one command: the positional arguments, the options in order and the
// flags given.
struct Arguments {
    std::vector<std::string> Positional;
    std::vector<std::pair<std::string, std::string>> Options;
    std::vector<std::string> Flags;
    bool Help = false;

    const std::string* Last(const std::string& name) const;
    bool Has(const std::string& flag) const;
};

void UsageError(const std::string& text);

// valued: options that take a value; flags: options that take none. Any other "--" word is an
// error.
bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
           Arguments& parsed, const std::vector<std::string>& flags = {});

// The program's number syntax, with the conversion message on failure.
bool Number(const std::string& text, double& value);
bool Integer(const std::string& text, int& value);
bool NumberOption(const Arguments& a, const std::string& name, double& value);

// FROM:TO:STEP as --vary takes it: FROM + k * STEP for k = 0 .. Last(). When the three texts
// are decimals, the values are the doubles nearest the decimals they stand for ("0:0.3:0.1"
// gives the doubles of 0, 0.1, 0.2 and 0.3) and TO is reached exactly; other numbers step in
// doubles and reach TO within a rounding tolerance of the division.
class DecimalRange {
public:
    // False after the conversion message when a text is not a number.
    bool Read(const std::string& from, const std::string& to, const std::string& step);
    // The index of the last value; negative (or NaN) when the step does not lead to TO.
    double Last() const;
    double Value(long k) const;

private:
    double from = 0, to = 0, step = 0;
    // The decimals, as integers times 10^exponent, when all three are.
    bool decimal = false;
    __int128 f = 0, t = 0, s = 0;
    int exponent = 0;
};

// An empty name cannot be a file; "-" is how to ask for standard output.
bool CsvNameGiven(const Arguments& a);

std::unique_ptr<ZvModel> CreateModel(const std::string& title);

// What benches of one model are built from: a catalogue title, or a model file's text read once,
// so that every bench is the same model even when the file changes on disk meanwhile.
struct ModelSource {
    // The catalogue title, or the name the model file's messages give it (its path).
    std::string Title;
    // The model file's text; absent for a catalogue model.
    std::optional<std::string> Text;
    // The path the text was read from; empty for a catalogue model or a text given as it is.
    std::string File;
};

// A title as the commands take it; a ".zvm" path is read now. False after the messages.
bool ReadModelSource(const std::string& titleOrPath, ModelSource& source);
std::unique_ptr<ZvModel> CreateModel(const ModelSource& source);

// Applies the "--load" and "--set" entries of options in the order given. A file for another
// model is refused: the command's title names the model, and nobody is there to answer. limits
// applies to the "--set" entries; a file's constants are held at their limits without a word,
// as File > Load holds them.
bool Configure(std::unique_ptr<ZvModel>& model,
               const std::vector<std::pair<std::string, std::string>>& options,
               Limits limits = Limits::Held);

// The main scope's sample interval: the default spacing of the rows.
double DefaultSampleInterval(const ZvModel& model);

// The spacing of a run's rows. Instants closer than one solver step would fall on the same step
// boundary and repeat its row, so an interval given as option (every) that is shorter is refused;
// without one the main scope's sample interval is taken, and raised to one step with a note
// (unless quiet) when a file made it shorter. With UntilReachable this bounds a run to 2^52 + 1
// rows. False after the message.
bool RowInterval(const ZvModel& model, const std::optional<double>& given,
                 const std::string& option, double& every, bool quiet = false);

// Whether a run to until seconds can end: the clock stands still beyond the model's reach.
// False after the message, which names the limit as option.
bool UntilReachable(const ZvModel& model, double until, const char* option = "--until");

// The sine sweep's options as given (null when absent); without Sine the analyzer measures
// with noise.
struct SineOptions {
    bool Sine = false;
    const std::string* From = nullptr;
    const std::string* To = nullptr;
    const std::string* PointsPerDecade = nullptr;
    const std::string* Amplitude = nullptr;
    const std::string* Cycles = nullptr;
};

// "--from", "--to", "--points-per-decade", "--amplitude", "--cycles": the valued options of
// --sine.
extern const std::vector<std::string> SineOptionNames;
// The sine options of a; false after the usage message when one is given without --sine.
bool GivenSineOptions(const Arguments& a, SineOptions& sine);

// The bode options as given (null when absent).
struct BodeOptions {
    const std::string* Input = nullptr;
    const std::string* Output = nullptr;
    const std::string* Order = nullptr;
    const std::string* TSample = nullptr;
    // Records averaged, 1 to 64.
    const std::string* Average = nullptr;
    // Without Input and Output: the pair of the measurement button with this caption when the
    // model shows one, else of its first button.
    const char* Button = nullptr;
    // The curve is to be read as an open loop (its margins): without Input and Output, a model
    // that has no open-loop pair is refused with how to measure the open loop.
    bool OpenLoop = false;
};

// The model's analyzer with the options applied as the set-up dialog applies them; null after
// the message when the model has none or an option is refused. With sine.Sine it is set to
// the sine sweep.
XferMeasurement* SetUpAnalyzer(ZvModel& model, const BodeOptions& options,
                               const SineOptions& sine = {});

// One bin of the finished measurement, as the CSV gives it.
struct Bin {
    double Hz;
    double GainDb;
    double PhaseDeg;
};
Bin ReadBin(XferMeasurement& xfer, int k);

// "Hz,Gain dB,Phase deg" and one row per bin 1 .. N/2 of the finished measurement; an average
// of several records adds its "Coherence". A sine sweep writes "Hz,Gain dB,Phase deg,Distortion"
// and one row per point.
void WriteBins(XferMeasurement& xfer, std::ostream& csv);

} // namespace batch
