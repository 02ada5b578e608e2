#include "fatal.hpp"

#include "console.hpp"

namespace common {

void fatal(const MessageForm& form, std::string_view what, std::string_view detail)
{
    err().print(RunTimeFormat{form.format}, what, detail);
    quit(1);
}

}  // namespace common
