#pragma once
// The demo folder's archives, written once into a temporary folder for a
// benchmark run, and the region with the most names.

#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/monster_names.h"
#include "tests/support/temp_dir.h"

#include <string>

namespace wright::arcwright::bench {

struct DemoArchives {
    DemoArchives() {
        const auto regions = fixtures::demoRegions();
        fixtures::writeMapsArchive(maps(), regions, true);
        fixtures::writeMonsterArchive(monster(), fixtures::demoMonsterNames(), kMonsterMinimumSize + 4096);
        for (int r = 0; r < static_cast<int>(regions.size()); ++r)
            if (regions[r].names.size() > regions[largest].names.size()) largest = r;
    }
    std::string maps() const { return dir.file("MAPS.BSA"); }
    std::string monster() const { return dir.file("MONSTER.BSA"); }

    wright::testing::TempDir dir;
    int largest = 0;
};

}  // namespace wright::arcwright::bench
