// The yardstick of a HEIF's loading: libheif's own decode of the file's
// primary image into RGBA, as a program that does nothing else, timed by
// scripts/bench-pictures from exec to exit. With --time it also writes the
// milliseconds of heif_decode_image alone.
//   heif_decode [--time] <file>
#include <libheif/heif.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool time = argc == 3 && std::strcmp(argv[1], "--time") == 0;
    if (argc != 2 && !time) {
        std::fprintf(stderr, "usage: heif_decode [--time] <file>\n");
        return 2;
    }
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(context, argv[argc - 1], nullptr).code != heif_error_Ok
        || heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok) {
        std::fprintf(stderr, "heif_decode: cannot read %s\n", argv[argc - 1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const heif_error error = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (error.code != heif_error_Ok) {
        std::fprintf(stderr, "heif_decode: %s\n", error.message);
        return 1;
    }
    if (time)
        std::printf("%.1f\n", ms);
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return 0;
}
