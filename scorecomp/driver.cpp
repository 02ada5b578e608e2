/*
 * Fills the builder's settings from the command line, and at the end of an accepted run settles
 * its exit status.
 */
#include "scorecomp/driver.hpp"

#include <cstdint>

#include "common/console.hpp"
#include "common/options.hpp"

namespace scorecomp {

std::string takeOptions(int argc, char** argv, Builder& b)
{
    const common::Option options[] = {
        {'d', &b.verbose},
        {'m', &b.maps},
        {'p', nullptr, true, &b.poff, "invalid poff\n"},
        {'s', nullptr, true, &b.scale, "invalid scale\n"},
    };
    return common::takeOptions(argc, argv, options, kUsage);
}

void finishCompilation(const Compilation& c)
{
    // Flushed first, so that a failed write ends with status 1; the warning below leaves the
    // status at 0.
    if (!common::out().flush())
        common::finish(1);
    if (std::uint32_t line = invalidStopLine(c.lex))
        reportWarningAt(line, "input ends at an invalid character; the rest of the file was not read");
    common::finish(0);
}

}  // namespace scorecomp
