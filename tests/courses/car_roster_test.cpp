// The car roster file: the game's own file loads and keeps its promises (six cars, a free
// starter, rising prices, the garage's prices and names), and a broken file is refused with
// the file, line, car and field named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "courses/CarRoster.h"
#include "engine/scene/json_file.h"

namespace {

const std::string kRosterPath = std::string(VORN_SOURCE_DIR) + "/Assets/Cars/roster.json";

// A file that cannot be opened gives an empty string rather than an error; the broken-roster test
// then stops at its search for the text to replace.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CarRosterFile, TheGamesRosterLoadsWithAFreeStarterAndRisingPrices) {
  std::string error;
  auto roster = CarRoster::load(kRosterPath, error);
  ASSERT_TRUE(roster) << error;
  // Asserted rather than expected, because the lines below index the list.
  ASSERT_EQ(roster->cars().size(), CarRoster::kCarCount);
  EXPECT_EQ(roster->cars()[0].price, 0);
  // Starts at 1 so that there is a car before it to compare with. The comparison is strict: two
  // cars at the same price fail.
  for (size_t i = 1; i < roster->cars().size(); ++i) EXPECT_GT(roster->cars()[i].price, roster->cars()[i - 1].price);
  EXPECT_GE(roster->cars().back().price, 20000) << "the last car should be an expensive one";
  EXPECT_EQ(roster->car(-1), nullptr);
  // With six cars the last valid index is 5, so 6 is the first one past the end. Both ends give a
  // null pointer instead of a neighbouring car.
  EXPECT_EQ(roster->car(6), nullptr);
}

TEST(CarRosterFile, HandlingAndShapeReachTheSimulationsData) {
  std::string error;
  auto roster = CarRoster::load(kRosterPath, error);
  ASSERT_TRUE(roster) << error;
  // Index 3 counts from zero, the same count the loader uses in its messages: this is the "car 3"
  // of the broken cases below.
  const RosterCar& titan = roster->cars()[3];
  EXPECT_EQ(titan.name, "vorntitan");
  EXPECT_FLOAT_EQ(titan.handling.mass, 1450.f);
  EXPECT_FLOAT_EQ(titan.handling.topSpeedKmh, 225.f);
  EXPECT_EQ(titan.shape.style, CarStyle::Monster);
  // Fields the file leaves out keep the simulation's defaults.
  EXPECT_FLOAT_EQ(titan.handling.suspensionRestLength, vorn::CarParams{}.suspensionRestLength);
  // The collision box, wheels and track follow the body.
  EXPECT_FLOAT_EQ(titan.handling.chassisHalfExtents.z, titan.shape.length / 2.f);
  // Half extents measure from the centre to a face, hence half the body's full width, just as the
  // length is halved for z.
  EXPECT_FLOAT_EQ(titan.handling.chassisHalfExtents.x, titan.shape.width / 2.f);
  EXPECT_FLOAT_EQ(titan.handling.wheelRadius, titan.shape.wheelRadius);
  EXPECT_FLOAT_EQ(titan.handling.wheelBase, titan.shape.wheelBase);
  // The track has to stay below the body width, or the wheels would stand outside the body.
  EXPECT_LT(titan.handling.track, titan.shape.width);
}

// The garage's roster in the menu scene is scene data; it must say what the roster file says,
// or the garage would sell a car at one price and the file describe another.
TEST(CarRosterFile, TheGarageSellsTheRostersCarsAtTheRostersPrices) {
  std::string error;
  auto roster = CarRoster::load(kRosterPath, error);
  ASSERT_TRUE(roster) << error;
  auto menu = vorn::readJsonFile(std::string(VORN_SOURCE_DIR) + "/Assets/Scenes/menu.json");
  ASSERT_TRUE(menu) << menu.error();
  // Points into the tree that menu owns, so menu has to outlive it. The search does not stop at a
  // match: with two garages in the scene the last one would be compared.
  const vorn::Json* garage = nullptr;
  for (const vorn::Json& o : menu->root["objects"]) {
    if (!o.contains("components")) continue;
    for (const vorn::Json& c : o["components"])
      if (c.value("type", "") == "Garage_stunt_vorn") garage = &c;
  }
  ASSERT_NE(garage, nullptr) << "no Garage_stunt_vorn in menu.json";
  const vorn::Json& list = (*garage)["stuntCarattributes"];
  // Equal sizes are needed before the loop, which uses one index for both lists.
  ASSERT_EQ(list.size(), roster->cars().size());
  for (size_t i = 0; i < list.size(); ++i) {
    const RosterCar& car = roster->cars()[i];
    EXPECT_EQ(list[i]["stuntcarname"], car.name) << "car " << i;
    EXPECT_EQ(list[i]["stuntprice"], car.price) << "car " << i;
    // The stored index must equal the position in the list, so that both files number the cars
    // alike and entry 3 means the same car in each.
    EXPECT_EQ(list[i]["stuntindex"], static_cast<int>(i));
  }
}

// One small edit that turns the game's roster into a faulty one, with the complaint it must cause.
// Starting from the real file keeps everything else valid, so the edit is the sole fault.
struct BadRoster {
  const char* what;
  // The first occurrence is the one replaced, so the text has to be specific enough to hit the
  // intended car: "price": 2500 belongs to car 1, "price": 5000 to car 2.
  std::string from, to;  // replaced in the game's file
  std::string message;   // expected after "roster.json:LINE: "
};

// GoogleTest finds this overload by argument lookup and prints the case name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const BadRoster& c, std::ostream* os) { *os << c.what; }

class BrokenRoster : public ::testing::TestWithParam<BadRoster> {};

TEST_P(BrokenRoster, IsRefusedNamingLineCarAndField) {
  const BadRoster& c = GetParam();
  std::string text = readText(kRosterPath);
  // Offset of the edit, used both for the replacement and for working out the expected line. A
  // retuned roster that no longer holds the text fails at the next check and not with a puzzling
  // message later.
  const size_t at = text.find(c.from);
  ASSERT_NE(at, std::string::npos) << "the game's roster no longer holds " << c.from;
  text.replace(at, c.from.size(), c.to);
  std::string error;
  // The edited text must still be valid JSON, because the refusal under test comes from the
  // roster's rules and not from the parser. The name passed here is what the message starts with.
  auto file = vorn::parseJsonText(text, "roster.json");
  ASSERT_TRUE(file) << file.error();
  EXPECT_FALSE(CarRoster::parse(*file, error));
  EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  // The line is the one where the fault sits.
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  EXPECT_EQ(error.rfind("roster.json:" + std::to_string(line) + ": ", 0), 0u)
      << "got: " << error << " (fault on line " << line << ")";
}

// Cases that add a field keep it on the line of the text they replace, so the line worked out from
// the edit still holds. Values sit just on the wrong side of a rule: 2000 is a fine price by
// itself but not after a car at 2500, and a nitrous speed of 200 is below that car's top speed of
// 240. The lambda at the end turns the case name into the test name, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRoster,
    ::testing::Values(
        BadRoster{"StarterNotFree", "\"price\": 0,", "\"price\": 100,",
                  "car 0: price: the first car is the free starter car"},
        BadRoster{"PricesFall", "\"price\": 5000,", "\"price\": 2000,",
                  "car 2: price: must be above the previous car's 2500"},
        BadRoster{"NegativePrice", "\"price\": 2500,", "\"price\": -5,", "car 1: price: must be a whole number"},
        BadRoster{"FractionalPrice", "\"price\": 2500,", "\"price\": 2500.5,", "car 1: price: must be a whole number"},
        BadRoster{"NameTaken", "\"name\": \"vornviper\"", "\"name\": \"vornblaze\"",
                  "car 2: name: \"vornblaze\" is taken"},
        BadRoster{"NameWithSpace", "\"name\": \"vornviper\"", "\"name\": \"vorn viper\"",
                  "car 2: name: must be a name"},
        BadRoster{"MassOutOfRange", "\"mass\": 1450", "\"mass\": 45",
                  "car 3: handling.mass: must be a number from 500 to 4000, got 45"},
        BadRoster{"MassAsText", "\"mass\": 1450", "\"mass\": \"heavy\"", "car 3: handling.mass: must be a number"},
        BadRoster{"UnknownHandling", "\"grip\": 2.4,", "\"grip\": 2.4, \"boost\": 3,",
                  "car 3: handling.boost: unknown field (known: mass,"},
        BadRoster{"NitrousSlowerThanTop", "\"nitrousTopSpeedKmh\": 310", "\"nitrousTopSpeedKmh\": 200",
                  "car 5: handling.nitrousTopSpeedKmh: must be at least topSpeedKmh 240"},
        BadRoster{"ColourOutOfRange", "\"body\": [0.2, 0.4, 0.92]", "\"body\": [0.2, 4, 0.92]",
                  "car 3: colors.body: must be [r, g, b] with values from 0 to 1"},
        BadRoster{"ColourTooShort", "\"body\": [0.2, 0.4, 0.92]", "\"body\": [0.2, 0.4]",
                  "car 3: colors.body: must be [r, g, b]"},
        BadRoster{"UnknownColour", "\"body\": [0.2, 0.4, 0.92],", "\"body\": [0.2, 0.4, 0.92], \"roof\": [1, 1, 1],",
                  "car 3: colors.roof: unknown colour"},
        BadRoster{"MissingColour", "\"wheels\": [0.7, 0.72, 0.76]", "\"wheelz\": [0.7, 0.72, 0.76]",
                  "car 3: colors.wheels: missing"},
        BadRoster{"WheelsOffTheBody", "\"wheelBase\": 2.75", "\"wheelBase\": 4.2",
                  "car 3: shape.wheelBase: the wheels"},
        BadRoster{"CabinOffTheBody", "\"cabinLength\": 2.0,", "\"cabinLength\": 4.3,",
                  "car 3: shape.cabinLength: the cabin"},
        BadRoster{"NoseBelowTheBody", "\"nose\": 0.2,", "\"nose\": 0.9,",
                  "car 3: shape.nose: must be below the body height 0.8"},
        BadRoster{"UnknownShape", "\"wheelRadius\": 0.58,", "\"wheelRadius\": 0.58, \"fins\": 2,",
                  "car 3: shape.fins: unknown field"},
        BadRoster{"UnknownStyle", "\"style\": \"monster\"", "\"style\": \"tank\"",
                  "car 3: shape.style: must be one of coupe,"},
        BadRoster{"StyleAsNumber", "\"style\": \"monster\"", "\"style\": 3", "car 3: shape.style: must be one of"},
        BadRoster{"UnknownCarField", "\"price\": 9000,", "\"price\": 9000, \"speed\": 3,",
                  "car 3: speed: unknown field"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(CarRosterFile, AWrongCountOrAMissingFileIsNamed) {
  std::string error;
  // The entries are numbers and not cars, yet the message is about the count: the list's length is
  // judged before its entries.
  auto five = vorn::parseJsonText(R"({"cars": [1, 2, 3, 4, 5]})", "roster.json");
  ASSERT_TRUE(five);
  EXPECT_FALSE(CarRoster::parse(*five, error));
  EXPECT_NE(error.find("roster.json:1: cars: must be a list of exactly 6 cars"), std::string::npos) << error;

  // Six entries get past the count, so now the first entry's type is what fails.
  auto notCar = vorn::parseJsonText("{\"cars\": [1, 2, 3, 4, 5, 6]}", "roster.json");
  ASSERT_TRUE(notCar);
  EXPECT_FALSE(CarRoster::parse(*notCar, error));
  EXPECT_NE(error.find("car 0: car: must be an object"), std::string::npos) << error;

  // Car 0 is an object with a name this time, which moves the failure on to its first absent
  // field.
  auto missing = vorn::parseJsonText("{\"cars\": [{\"name\": \"a\"}, 2, 3, 4, 5, 6]}", "roster.json");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(CarRoster::parse(*missing, error));
  EXPECT_NE(error.find("car 0: price: missing"), std::string::npos) << error;

  // Here the message has to carry the path given to load, as there is no text to take a line from.
  EXPECT_FALSE(CarRoster::load("/nonexistent/roster.json", error));
  EXPECT_NE(error.find("/nonexistent/roster.json"), std::string::npos) << error;
}

}  // namespace
