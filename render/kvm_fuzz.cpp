// Any bytes are read as a .kvm picture container as a picture object loads it:
// never a crash. The container's image goes through the picture loaders with
// small limits (a few hundred bytes of run-length data can fill the largest
// picture the loaders allow, which takes seconds in an instrumented build); an
// image within them loads as the picture object embeds it, with the same size.
#include "platform/image/image.h"
#include "render/picture.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::render;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const kv::Bytes image = kvm_image_from_data(bytes);
    if (image.size() > size)
        std::abort();
    kv::image::Limits limits;
    limits.max_side = 4096;
    limits.max_pixels = std::int64_t(1) << 18;
    const kv::image::Loaded small = kv::image::load_bytes(as_view(image), limits);
    if (!small.ok())
        return 0;
    int width = -1, height = -1;
    const kv::Bytes embedded = image_from_bytes(as_view(image), width, height);
    if (embedded != image || width != small.image.width() || height != small.image.height())
        std::abort();
    return 0;
}
