// SPDX-License-Identifier: GPL-3.0-or-later
#include "Curator.h"

#include <stdexcept>

namespace sw {

// Gives each system record its catalogue defaults and answers the lookups that go by index or
// designator. Both are resolved anew on every call, so a reassigned record or path is seen at
// once.
curator::curator() {
    for (int i = 0; i < kSystemCount; ++i) systems[static_cast<std::size_t>(i)] = SystemRecord::defaults(i);
}

// A negative index turns into a huge std::size_t, so at() throws std::out_of_range for it as for
// one past the end.
SystemRecord& curator::systemptr(int i) { return systems.at(static_cast<std::size_t>(i)); }

SystemRecord* curator::currentRecord() { return current ? &systems.at(static_cast<std::size_t>(*current)) : nullptr; }

const SystemRecord* curator::currentRecord() const {
    return current ? &systems.at(static_cast<std::size_t>(*current)) : nullptr;
}

const std::filesystem::path& curator::pathOf(ReportField field) const {
    switch (field) {
        case ReportField::havefile: return havefile;
        case ReportField::missfile: return missfile;
        case ReportField::logfile: return logfile;
        case ReportField::scanfile: return scanfile;
        case ReportField::groupinfofile: return groupinfofile;
        case ReportField::dupesfile: return dupesfile;
        case ReportField::tempfile: return tempfile;
    }
    // Reached only by a value cast from outside the enumerators, as every enumerator returns
    // above.
    throw std::logic_error("unknown report field");
}

std::filesystem::path curator::designated(const std::optional<ReportField>& designator) const {
    return designator ? pathOf(*designator) : std::filesystem::path();
}

void curator::setProgdir(const std::filesystem::path& dir) {
    progdir = dir;
    settingsfile = dir / "settings.ini";
    statefile = dir / "sw.dat";
    bindir = dir / "bin";
}

}  // namespace sw
