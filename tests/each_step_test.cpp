// The install cut short at each of its file calls in turn, on both builds:
// the program built with a fault at a chosen call (tests/faults) fails the
// call with an I/O error, is killed before it, or is interrupted after it,
// with hard links and without, and with a licence file the vehicle did not
// have before. support/each_step.h lists what must hold after each cut.
//
// Beside it, a put-back that fails: the error names where the player's old
// file now lies.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/each_step.h"
#include "support/screens.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

std::vector<StepRow> Rows() {
  struct Way {
    const char* name;
    Cut cut;
    const char* signal;
    bool native_only;
  };
  const Way ways[] = {
      {"Error", Cut::kError, "", false},
      {"Kill", Cut::kKill, "", false},
      {"CtrlC", Cut::kInterrupt, "INT", false},
      {"Hangup", Cut::kInterrupt, "HUP", true},
      {"Terminate", Cut::kInterrupt, "TERM", true},
  };
  std::vector<StepRow> rows;
  for (const Way& way : ways) {
    for (bool no_links : {false, true}) {
      for (bool absent : {false, true}) {
        std::string name = way.name;
        name += no_links ? "WithoutHardLinks" : "WithHardLinks";
        if (absent) name += "NoLicenceBefore";
        rows.push_back({name, way.cut, way.signal, no_links, absent});
        if (way.native_only) rows.back().name = "Native" + name;
      }
    }
  }
  return rows;
}

class EachStep : public testing::TestWithParam<StepRow> {};

TEST_P(EachStep, LeavesOneWholeDesignAndTheNextInstallClearsUp) {
  const StepRow& row = GetParam();
  if (UnderWine() && row.name.rfind("Native", 0) == 0) {
    GTEST_SKIP() << "Wine hands the program Ctrl+C alone, as SIGINT";
  }
  const std::vector<Call> struck = CutAtEachStep(row);
  // The steps reached, for the record.
  std::cout << row.name << ": " << struck.size() << " calls:";
  for (const Call& call : struck) std::cout << ' ' << call.name;
  std::cout << '\n';
  EXPECT_GE(struck.size(), 12u) << "too few calls were cut to have tested much";
}

INSTANTIATE_TEST_SUITE_P(Install, EachStep, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<StepRow>& param) {
                           return param.param.name;
                         });

// The licence cannot take its place, and then the model cannot go back: the
// model holds the new design, and the error says where its old content is.
TEST(PutBack, AFailedPutBackNamesWhereTheOldFileLies) {
  GameFolder game;
  const std::vector<Call> calls = TraceInstall(game);
  int licence_switch = 0;
  for (const Call& call : calls) {
    if (call.name == "Replace" && ShownFile(call.path).find("License.ptx") != std::string::npos) {
      licence_switch = call.at;
    }
  }
  ASSERT_GT(licence_switch, 0) << "no replacement of the licence was traced";

  // Failing there, the install puts the model back: the next Replace.
  GameFolder failing;
  const std::vector<Call> after_failure = TraceInstall(
      failing, {"SWITCHER_FAULT=error", "SWITCHER_FAULT_AT=" + std::to_string(licence_switch)});
  int put_back = 0;
  for (const Call& call : after_failure) {
    if (call.at > licence_switch && call.name == "Replace" && put_back == 0) put_back = call.at;
  }
  ASSERT_GT(put_back, 0) << "the model was not put back";

  GameFolder cut;
  ChildLaunch launch = SwitcherLaunch(cut);
  launch.input = EnglishRoadInput(Variant::kZivil);
  launch.env_set.push_back("SWITCHER_FAULT=error");
  launch.env_set.push_back("SWITCHER_FAULT_AT=" + std::to_string(licence_switch) + "," +
                           std::to_string(put_back));
  const ChildResult result = RunChild(launch);

  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(ReadFile(cut.model()), ModelOf(Variant::kZivil));
  EXPECT_EQ(ReadFile(cut.licence()), kOriginalLicence);
  const std::vector<std::string> left = cut.Strangers();
  ASSERT_EQ(left.size(), 1u) << "the old model is not kept";
  EXPECT_EQ(ReadFile(cut.vehicle() / left[0]), kOriginalModel);
  const std::string aside = left[0];
  const std::string io_error = UnderWine() ? "" : ": Input/output error";
  const std::string line_end = UnderWine() ? "\r\n" : "\n";
  const std::string kept_line = "..\\Autos\\Tarven_R76_Zivil_ZT9\\" + aside +
                                ": the old file is kept here." + line_end;
  EXPECT_NE(result.err.find(kept_line), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("..\\Autos\\Tarven_R76_Zivil_ZT9\\textures\\License.ptx: "), 0u)
      << result.err;
  EXPECT_NE(result.err.find("..\\Autos\\Tarven_R76_Zivil_ZT9\\Tarven_R76_Zivil_ZT9.mox: "),
            std::string::npos)
      << result.err;
  if (!UnderWine()) {
    EXPECT_NE(result.err.find(io_error), std::string::npos) << result.err;
  }
}

}  // namespace
