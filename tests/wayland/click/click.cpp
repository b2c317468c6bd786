// wl-click X Y [BUTTON]: clicks at X, Y of the compositor's layout (logical
// pixels) through a virtual pointer, as a person with a mouse would. Built
// for the Wayland tests; the X11 ones have xdotool.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// announce() fills this during the first roundtrip in main(). Without a manager the program gives
// up, but a null seat may be passed on: the protocol allows it.
struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

// Runs once per announced global. The first seat stays, whatever others follow. Binding version 1,
// the lowest there is, works with any advertised version.
void announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void forget(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {announce, forget};

// The protocol leaves the base of event times open, so the steady clock will do; the cast to 32
// bits wraps after about 49.7 days.
uint32_t now()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The roundtrip sends the queued requests and waits until the compositor has processed them, so
// the sleep counts from then. Without it they could sit in the client's buffer meanwhile.
void pause(wl_display* display, int ms)
{
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: wl-click X Y [BUTTON]\n");
        return 2;
    }
    const unsigned x = std::strtoul(argv[1], nullptr, 10);
    const unsigned y = std::strtoul(argv[2], nullptr, 10);
    // Base 0 accepts hex and decimal alike: 0x111 and 273 name the same button.
    const unsigned button = argc > 3 ? std::strtoul(argv[3], nullptr, 0) : 0x110;  // BTN_LEFT

    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wl-click: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &g);
    wl_display_roundtrip(display);
    if (!g.manager) {
        std::fprintf(stderr, "wl-click: the compositor offers no virtual pointer\n");
        wl_display_disconnect(display);
        return 1;
    }

    // The extent is the whole layout, so the position is in layout pixels.
    const char* extentX = std::getenv("WL_CLICK_WIDTH");
    const char* extentY = std::getenv("WL_CLICK_HEIGHT");
    // These must match the layout's logical size, as the position is taken as a fraction of them:
    // X 640 is the middle of 1280, but a quarter of 2560.
    const unsigned width = extentX ? std::strtoul(extentX, nullptr, 10) : 1280;
    const unsigned height = extentY ? std::strtoul(extentY, nullptr, 10) : 800;

    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
    // Clients bind their pointer once the seat gains one; events sent before
    // that are lost.
    pause(display, 400);
    // Motion, press and release each end with a frame, which closes a group of pointer events. The
    // motion goes first, so the press lands on what is under the new position.
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
    pause(display, 100);
    zwlr_virtual_pointer_v1_button(pointer, now(), button, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    pause(display, 50);
    zwlr_virtual_pointer_v1_button(pointer, now(), button, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    pause(display, 100);
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(g.manager);
    if (g.seat)
        wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
    // Disconnecting does not flush; this roundtrip delivers the destroy requests.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
