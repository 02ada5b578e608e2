#include "target.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "files.hpp"

namespace common {

Target::~Target()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Target::create(const std::string& path)
{
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool Target::commit()
{
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
}

void Target::abandon(Partial partial)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (partial == Partial::Remove)
        removeOutput(path_);
}

}  // namespace common
