#include "scorecomp/driver.hpp"

#include <cstdint>

#include "common/console.hpp"
#include "common/options.hpp"
#include "scorecomp/lexer.hpp"
#include "scorecomp/statements.hpp"

namespace scorecomp {

std::string takeOptions(int argc, char** argv)
{
    const common::Option options[] = {
        {'d', &verbose},
        {'p', nullptr, true, &poff, "invalid poff\n"},
        {'s', nullptr, true, &scale, "invalid scale\n"},
    };
    return common::takeOptions(argc, argv, options, kUsage);
}

void finishCompilation()
{
    if (!common::out().flush())
        leave(1);
    if (std::uint32_t line = invalidStopLine())
        reportWarningAt(line, "input ends at an invalid character; the rest of the file was not read");
    leave(0);
}

}  // namespace scorecomp
