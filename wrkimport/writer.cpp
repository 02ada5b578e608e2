#include "wrkimport/writer.hpp"

namespace wrkimport {

// A fatal error from here on keeps the records written so far.
bool ImportSink::written(bool ok)
{
    if (!ok)
        common::failConversion(conversion_, "Cannot write .WRK file", conversion_.names.target);
    conversion_.onFailure = common::Partial::Keep;
    return true;
}

}  // namespace wrkimport
