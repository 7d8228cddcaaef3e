// The table of parts inputs: the texts each input takes and refuses, the
// defaults it gives, and what the engine receives.
#include <gtest/gtest.h>

#include <cmath>

#include "window/parts_input_table.h"
#include "window/parts_settings.h"

namespace {

using namespace loop_window;
namespace parts = loop_engine::parts;

// Follows a typed text from set_parts_setting into a parts_settings and on through to_parts_inputs
// to the structure the engine reads. Setting a text returns an empty optional when it is taken and
// the reason when it is not, so EXPECT_FALSE on that call means success. The divider ratio is not
// among the texts: it is handed to to_parts_inputs as a separate argument. The last test covers
// parts_requested, which decides from the stored texts and the loop type whether parts are wanted.
TEST(parts_inputs, EachInputTakesItsTextsAndRefusesOthersByName) {
    const struct {
        const char* name;
        const char* text;
        const char* refusal; // nullptr: taken
    } cases[] = {
        {"icp", "2e-3", nullptr},
        {"icp", "", nullptr},
        {"icp", "-1", "icp: \"-1\" is not a positive number of A"},
        {"kd", "1/0", "kd: \"1/0\" is not a positive number of V/rad"},
        {"kv", "[1 2]", "kv: \"[1 2]\" is not a positive number of Hz/V"},
        {"topology", "ladder", nullptr},
        {"topology", "sideways", "topology: \"sideways\" is not active, passive or ladder"},
        {"r_series", "none", nullptr},
        {"c_series", "E7", "c_series: \"E7\" is not E12, E24, E96 or none"},
        {"free", "R=10e3, RG=4.7e3", nullptr},
        {"free", "R=1, R=2",
         "free: \"R=1, R=2\" is not NAME=VALUE (such as C3=1e-9), positive values, each name "
         "once"},
        {"band_f2", "1e6", nullptr},
        {"lock_tol", "0.5", nullptr},
        {"lock_tol", "1", "lock_tol: \"1\" is not a number between 0 and 1"},
        {"lock_tol", "", "lock_tol: \"\" is not a number between 0 and 1"},
        {"wattage", "1", "wattage: no parts input of that name"},
    };
    for (const auto& c : cases) {
        parts_settings s;
        const parts_settings before = s;
        // The leading blank and trailing tab are trimmed before the text is checked: " -1\t" is
        // refused with "-1" in the message, not with the blanks around it.
        const auto why = set_parts_setting(s, c.name, std::string(" ") + c.text + "\t");
        if (c.refusal) {
            // The value_or turns an unexpected acceptance into a readable mismatch with "taken",
            // where dereferencing an empty optional would be undefined.
            EXPECT_EQ(why.value_or("taken"), c.refusal) << c.name << "=" << c.text;
            // A refusal must leave every stored text as it was, hence the comparison with the copy
            // made before the call.
            EXPECT_EQ(s, before) << c.name << "=" << c.text;
        } else {
            // The streamed *why is evaluated only when the check fails, which is when the optional
            // holds a text.
            EXPECT_FALSE(why) << *why;
            EXPECT_EQ(*parts_setting(s, c.name), c.text); // blanks dropped
        }
    }
}

TEST(parts_inputs, TheDefaultsGiveTheEnginesDefaultInputs) {
    const parts_settings defaults;
    // The settings hold one text for each row of the table.
    ASSERT_EQ(defaults.texts.size(), parts_input_table().size());
    const parts::parts_inputs in = to_parts_inputs(defaults, 20.0);
    const parts::parts_inputs engine;
    // An input that was not given is NaN, and NaN is unequal to itself, so these fields need
    // isnan; comparing them with the engine's own defaults would fail.
    EXPECT_TRUE(std::isnan(in.icp) && std::isnan(in.kd) && std::isnan(in.kv));
    EXPECT_TRUE(std::isnan(in.band_f1) && std::isnan(in.band_f2));
    EXPECT_EQ(in.N, 20.0);
    EXPECT_EQ(in.topo, engine.topo);
    EXPECT_EQ(in.r_series, engine.r_series);
    EXPECT_EQ(in.c_series, engine.c_series);
    EXPECT_EQ(in.lock_tol, engine.lock_tol);
    EXPECT_TRUE(in.free.empty());
    // Every default is a text its own input takes.
    for (const parts_input& input : parts_input_table()) {
        // Fresh settings for each input, so that one default cannot depend on another being set
        // first.
        parts_settings s;
        EXPECT_FALSE(set_parts_setting(s, input.name, std::string(input.default_text)))
            << input.name;
    }
}

TEST(parts_inputs, TheEngineReceivesEveryTypedValue) {
    parts_settings s;
    // The first element spells out std::pair to fix the list's element type; the plain braces
    // after it could not be deduced by themselves.
    for (const auto& [name, text] : {std::pair{"icp", "2e-3"},
                                     {"kd", "0.5"},
                                     {"kv", "3e7"},
                                     {"topology", "passive"},
                                     {"free", "C3 = 1e-9"},
                                     {"r_series", "E24"},
                                     {"c_series", "none"},
                                     {"band_f1", "1e3"},
                                     {"band_f2", "2e6"},
                                     {"lock_tol", "1e-4"}})
        ASSERT_FALSE(set_parts_setting(s, name, text)) << name;
    const parts::parts_inputs in = to_parts_inputs(s, 7.5);
    EXPECT_EQ(in.icp, 2e-3);
    EXPECT_EQ(in.kd, 0.5);
    EXPECT_EQ(in.kv, 3e7);
    EXPECT_EQ(in.topo, parts::topology::passive);
    // The blanks around the equals sign do not become part of the name: "C3 = 1e-9" is stored
    // under the key "C3".
    EXPECT_EQ(in.free, (std::map<std::string, double>{{"C3", 1e-9}}));
    EXPECT_EQ(in.r_series, parts::e_series::E24);
    EXPECT_EQ(in.c_series, parts::e_series::none);
    EXPECT_EQ(in.band_f1, 1e3);
    EXPECT_EQ(in.band_f2, 2e6);
    EXPECT_EQ(in.lock_tol, 1e-4);
    EXPECT_EQ(in.N, 7.5);
}

TEST(parts_inputs, PartsAreAskedForWhenTheTypesNeededInputsAreGiven) {
    parts_settings s;
    EXPECT_FALSE(parts_requested(s, 2));
    ASSERT_FALSE(set_parts_setting(s, "kv", "3e7"));
    ASSERT_FALSE(set_parts_setting(s, "kd", "0.5"));
    // Type 2 needs Icp and Kv, so Kv with Kd is not enough for it, while the same two texts
    // satisfy type 1.
    EXPECT_FALSE(parts_requested(s, 2)); // Kd is type 1's
    EXPECT_TRUE(parts_requested(s, 1));
    ASSERT_FALSE(set_parts_setting(s, "icp", "1e-3"));
    // The Kd text is still set here; an input the type does not use does not stand in the way.
    EXPECT_TRUE(parts_requested(s, 2));
}

} // namespace
