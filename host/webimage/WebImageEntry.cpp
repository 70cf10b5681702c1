// The one export of the image library's shared object (see CWebImageLibrary).
#include "host/webimage/CWebImageLibrary.h"

extern "C" __attribute__((visibility("default"))) const SWebImageEntry* SwWebImageEntry()
{
    static const SWebImageEntry entry{&CWebImageEncoder::Startup, &CWebImageEncoder::Publish};
    return &entry;
}
