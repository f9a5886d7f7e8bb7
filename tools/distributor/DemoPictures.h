#pragma once

// A small pool of distinct JPEG pictures for the demo goods, made once at start and
// shared by every goods that shows one.

#include <QString>
#include <vector>

namespace distributor {

// `count` JPEG pictures in Base64, different for different seeds. Throws
// std::runtime_error when JPEG cannot be written (the Qt image plugin is missing).
std::vector<QString> MakeDemoPictures(int count, quint64 seed);

} // namespace distributor
