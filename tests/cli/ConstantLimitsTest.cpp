/*
 * Drives catalogue models to the ends of their constants' ranges, or beyond what a double can add
 * up, and checks that no infinite or undefined number reaches the CSV. Each test loads its own
 * model, changes it, selects variables, runs it for 0.01 s through batch::Run into a string and
 * then parses the rows. An overflow counts as a good outcome in the limit tests, provided the rows
 * written before it are finite; the notch test accepts success only.
 */
#include "blocks/ZvWave.h"
#include "cli/ZvBatch.h"
#include "core/ZvConst.h"
#include "core/ZvModel.h"
#include "instruments/wavegen/WaveSource.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Every number of every CSV row (the header skipped) is finite.
void ExpectRowsFinite(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    int rows = 0;
    while (std::getline(in, line)) {
        ++rows;
        std::istringstream fields(line);
        // strtod turns "inf", "nan" and numbers too large for a double into non-finite values,
        // which isfinite rejects. Text that is no number reads as 0 and would pass.
        for (std::string field; std::getline(fields, field, ',');)
            EXPECT_TRUE(std::isfinite(std::strtod(field.c_str(), nullptr))) << line;
    }
    // Without this, output holding only a header would pass. It also means that an overflowing run
    // must have written at least one row.
    EXPECT_GT(rows, 0);
}
} // namespace

// Each catalogue model with every constant at its minimum, then at its maximum (lists at their
// first and last item), run for 0.01 s: finite rows, or the overflow reported with the finite
// rows before it; never a non-finite value written as a result.
TEST(ConstantLimits, EveryModelAtAllMinimaAndAllMaximaIsFiniteOrAnOverflow) {
    RecordingSink sink;
    std::vector<std::string> titles;
    FillModelList(titles);
    ASSERT_EQ(titles.size(), static_cast<std::size_t>(ModelCount));
    for (const std::string& title : titles)
        for (bool atMax : {false, true}) {
            SCOPED_TRACE(title + (atMax ? " at maxima" : " at minima"));
            // The model is loaded afresh for each pass, so values set for the minima cannot carry
            // over into the maxima.
            std::unique_ptr<ZvModel> model(LoadModel(FindModel(title)));
            ASSERT_TRUE(model);
            for (ZvConst* c : model->Bench->Consts) {
                // A list constant is set by position, with ItemCount - 1 as its last item; the
                // others take their own Min or Max, which are legal values.
                if (c->IsList)
                    c->SetIndex(atMax ? c->ItemCount - 1 : 0);
                else
                    c->SetValue(atMax ? c->Max : c->Min);
            }
            sink.Clear();
            batch::RunOptions options;
            options.Until = 0.01;
            options.Every = 0.0005;
            ASSERT_TRUE(batch::SelectVariables(*model, {}, options.Vars));
            std::ostringstream csv;
            const batch::Status status = batch::Run(*model, options, csv);
            ASSERT_TRUE(status == batch::Ok || status == batch::Overflow) << status;
            // Status and model must agree both ways: an overflow may not be returned as Ok, nor
            // reported when the model saw none.
            EXPECT_EQ(status == batch::Overflow, model->Overflowed());
            ExpectRowsFinite(csv.str());
        }
}

namespace {
// Returns a value, so it must use EXPECT: ASSERT macros work only in functions returning void. The
// text is handed back whatever the status, so that callers can check the rows before an overflow.
batch::Status RunAll(ZvModel& model, std::string& csv) {
    batch::RunOptions options;
    options.Until = 0.01;
    options.Every = 0.0005;
    EXPECT_TRUE(batch::SelectVariables(model, {}, options.Vars));
    std::ostringstream out;
    const batch::Status status = batch::Run(model, options, out);
    csv = out.str();
    return status;
}
} // namespace

// A generator amplitude or offset of 1e308 overflows the sums downstream of it.
TEST(ConstantLimits, HugeGeneratorOutputIsFiniteOrAnOverflow) {
    RecordingSink sink;
    for (const char* title : {"5-2 Dither and Limit Cycles", "9-2 Digital Filters"})
        for (bool amplitude : {true, false}) {
            SCOPED_TRACE(std::string(title) + (amplitude ? " amplitude" : " offset"));
            std::unique_ptr<ZvModel> model(LoadModel(FindModel(title)));
            ASSERT_TRUE(model);
            ASSERT_FALSE(model->Bench->WaveGens.empty());
            // The cast yields null when the first generator is not a WaveSource, hence the check
            // before it is used.
            auto* source = dynamic_cast<WaveSource*>(model->Bench->WaveGens[0]);
            ASSERT_NE(source, nullptr);
            ZvWave* gen = &source->Wave();
            // 1e308 is itself finite, but the largest double is about 1.8e308, so adding two such
            // values already gives infinity.
            if (amplitude)
                gen->SetAmplitude(1e308);
            else
                gen->SetOffset(1e308);
            std::string csv;
            const batch::Status status = RunAll(*model, csv);
            ASSERT_TRUE(status == batch::Ok || status == batch::Overflow) << status;
            ExpectRowsFinite(csv);
        }
}

// The notch at 0 Hz passes the sampled input: its column equals vSample's, and the run
// succeeds.
TEST(ConstantLimits, DigitalNotchAtZeroHertzPassesTheSampledInput) {
    RecordingSink sink;
    std::unique_ptr<ZvModel> model(LoadModel(FindModel("9-2 Digital Filters")));
    ASSERT_TRUE(model);
    ASSERT_TRUE(batch::SetConstant(*model, "Notch Freq=0"));
    batch::RunOptions options;
    options.Until = 0.01;
    options.Every = 0.0005;
    // The order of the names fixes the columns parsed below: time, vSample, vNotch.
    ASSERT_TRUE(batch::SelectVariables(*model, {"vSample", "vNotch"}, options.Vars));
    std::ostringstream out;
    ASSERT_EQ(batch::Run(*model, options, out), batch::Ok);
    ExpectRowsFinite(out.str());
    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);
    int differing = 0, nonZero = 0;
    while (std::getline(in, line)) {
        // For "0.001,2,2" the commas are at a = 5 and b = 7, so sample is "2" and notch is "2".
        // They are compared as text, so they must agree in every printed digit.
        const std::size_t a = line.find(','), b = line.find(',', a + 1);
        const std::string sample = line.substr(a + 1, b - a - 1), notch = line.substr(b + 1);
        if (sample != notch) ++differing;
        if (std::strtod(sample.c_str(), nullptr) != 0) ++nonZero;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(nonZero, 0) << "the input must move for the comparison to mean anything";
}
