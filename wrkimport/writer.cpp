#include "wrkimport/writer.hpp"

#include "wrkimport/lines.hpp"

namespace wrkimport {

// A fatal error from here on keeps the records written so far.
bool ImportSink::written(bool ok)
{
    if (!ok) {
        onFailure_ = common::Partial::Remove;
        fatalError("Cannot write .WRK file", name_);
    }
    onFailure_ = common::Partial::Keep;
    return true;
}

}  // namespace wrkimport
