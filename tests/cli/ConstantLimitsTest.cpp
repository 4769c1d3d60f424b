#include "cli/ZvBatch.h"
#include "core/ZvConst.h"
#include "core/ZvModel.h"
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
        for (std::string field; std::getline(fields, field, ',');)
            EXPECT_TRUE(std::isfinite(std::strtod(field.c_str(), nullptr))) << line;
    }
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
            std::unique_ptr<ZvModel> model(LoadModel(FindModel(title), nullptr));
            ASSERT_TRUE(model);
            for (ZvConst* c : model->Bench->Consts) {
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
            EXPECT_EQ(status == batch::Overflow, model->Overflowed());
            ExpectRowsFinite(csv.str());
        }
}
