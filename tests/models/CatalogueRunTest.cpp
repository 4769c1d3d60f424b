// Every model of the catalogue, as the main window loads it, runs two simulated seconds with
// its default constants and commands without leaving the finite range or raising a message.

#include "ModelRig.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using namespace model_rig;

class CatalogueRun : public ::testing::TestWithParam<int> {};

TEST_P(CatalogueRun, TwoSecondsWithDefaultsStayFinite) {
    RecordingSink sink;
    std::unique_ptr<ZvModel> model(LoadModel(GetParam(), nullptr));
    ASSERT_NE(model, nullptr);
    ExpectFiniteRun(*model, 2.0);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

std::string TestName(const ::testing::TestParamInfo<int>& info) {
    std::string name;
    for (char c : ModelTitle(info.param))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Models, CatalogueRun, ::testing::Range(0, ModelCount), TestName);

} // namespace
