// The Win32 window shell: the popup window, its WGL context, input, and the
// event loop that runs one frame (update, render, swap) whenever something asks.
//
// Index
//   1. owning types and small helpers
//   2. window procedure: input into the pending frame input
//   3. window creation: class, size and position by DPI, icon, transparency
//   4. OpenGL: pixel format, context, vsync
//   5. run_native: the event loop
#include <windows.h>

#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"
#include "platform/ui/gl_renderer_win.hpp"
#include "platform/ui/internal.hpp"

namespace velmo::ui {

namespace {

// ---- 1. owning types and small helpers ---------------------------------------------------

constexpr UINT WM_VELMO_REPAINT = WM_APP + 1;
// The class name is registered by run_native and unregistered by its ClassRegistration guard;
// window_proc handles every window created with it.
constexpr wchar_t CLASS_NAME[] = L"VelmoToolkitWindow";

// These are the deleters the unique_any aliases below call. delete_gl_context first makes no
// context current on the calling thread, then deletes the context.
inline void destroy_icon(HICON h) { DestroyIcon(h); }
inline void destroy_window(HWND h) { DestroyWindow(h); }
inline void delete_gl_context(HGLRC h) {
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(h);
}
using unique_hicon = unique_any<HICON, destroy_icon, 0>;
using unique_hwnd = unique_any<HWND, destroy_window, 0>;
using unique_hglrc = unique_any<HGLRC, delete_gl_context, 0>;

// Unregisters the window class when it goes out of scope, so every return from run_native after
// registration also unregisters the class.
class ClassRegistration {
 public:
  ClassRegistration(HINSTANCE instance) : instance_(instance) {}
  ~ClassRegistration() { UnregisterClassW(CLASS_NAME, instance_); }
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

 private:
  HINSTANCE instance_;
};

// The counter frequency is read once, by the static initialiser. The counter divided by the
// frequency gives seconds from an arbitrary origin, so run_native subtracts its own start time.
// For example, a count of 30,000,000 at 10,000,000 per second is 3.0 s.
double seconds_now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / frequency;
}

// The window's DPI and its frame for a client size. The per-monitor functions
// arrived with Windows 10 1607; looked up at run time, older systems get the
// system DPI instead of a program that does not load.
UINT window_dpi(HWND hwnd) {
  using GetDpi = UINT(WINAPI*)(HWND);
  // Looked up once per process; the pointer is null when user32 has no such export.
  static const auto get_dpi = reinterpret_cast<GetDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = get_dpi ? get_dpi(hwnd) : 0;
  // A zero DPI, from a missing function or a failed call, falls back to the screen DC's
  // LOGPIXELSX, and to 96 without a DC. The result is never 0, so dividing by it to get pixels per
  // point is always defined: 96 gives 1.0 and 144 gives 1.5.
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen ? static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX)) : 96;
    if (screen) ReleaseDC(nullptr, screen);
  }
  return dpi != 0 ? dpi : 96;
}

// Grows a client rectangle into the outer window rectangle for the given styles, without a menu.
// When available, the DPI-aware variant is used so that borders and caption match the given DPI.
void adjust_frame(RECT& rect, DWORD style, DWORD ex_style, UINT dpi) {
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<Adjust>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust) adjust(&rect, style, FALSE, ex_style, dpi);
  else AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

// ---- 2. window procedure -----------------------------------------------------------------

struct WindowState {
  // Pixels per point: the DPI divided by 96.
  float ppp = 1;
  // The client size in points. It stays fixed, and each frame's screen rect and the resize on a
  // DPI change are derived from it.
  Vec2 inner_size;
  // Input gathered between frames; the loop swaps these queues into FrameInput, which leaves them
  // empty.
  std::vector<PointerEvent> pointer;
  std::vector<Key> keys;
  // Starts true, so the first loop iteration paints a frame without waiting for a message.
  bool needs_frame = true;
  // Whether a WM_MOUSELEAVE notification is armed. Each notification disarms it, so it is re-armed
  // on the next move.
  bool tracking_leave = false;
  // A left press is in progress. It is cleared on release, on a lost capture and when a window
  // drag starts.
  bool button_down = false;
  // Set by WM_DESTROY; the event loop stops when it sees it.
  bool destroyed = false;
  // The cursor from the last frame's output, re-applied on each WM_SETCURSOR in the client area.
  Cursor cursor = Cursor::Default;
};

// Client coordinates are signed 16-bit values. The short casts keep them negative when the
// captured pointer is left of or above the window. Dividing by ppp gives points: x = 300 at ppp
// 1.5 is 200.
Vec2 point_of(const WindowState& st, LPARAM lp) {
  const auto x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  return {static_cast<float>(x) / st.ppp, static_cast<float>(y) / st.ppp};
}

void set_cursor_shape(Cursor cursor) {
  SetCursor(LoadCursorW(nullptr, cursor == Cursor::PointingHand ? IDC_HAND : IDC_ARROW));
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Stores the WindowState pointer that run_native passed to CreateWindowExW. Messages that arrive
  // before this one find a null pointer and get default handling.
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* st = reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (st == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!st->tracking_leave) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        st->tracking_leave = TrackMouseEvent(&tme) != FALSE;
      }
      st->pointer.push_back({PointerEvent::Kind::Move, point_of(*st, lp)});
      st->needs_frame = true;
      return 0;
    case WM_MOUSELEAVE:
      st->tracking_leave = false;
      st->pointer.push_back({PointerEvent::Kind::Leave, {}});
      st->needs_frame = true;
      return 0;
    case WM_LBUTTONDOWN:
      st->button_down = true;
      // Capture makes moves and the release outside the window still arrive here, so an Up may lie
      // outside the screen rect.
      SetCapture(hwnd);
      st->pointer.push_back({PointerEvent::Kind::Down, point_of(*st, lp)});
      st->needs_frame = true;
      return 0;
    case WM_LBUTTONUP:
      st->button_down = false;
      ReleaseCapture();
      st->pointer.push_back({PointerEvent::Kind::Up, point_of(*st, lp)});
      st->needs_frame = true;
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away while pressed (another window, a dialog): the press
      // ends without a click.
      if (st->button_down && reinterpret_cast<HWND>(lp) != hwnd) {
        st->button_down = false;
        st->pointer.push_back({PointerEvent::Kind::Up, {-1, -1}});
        st->needs_frame = true;
      }
      return 0;
    case WM_KEYDOWN: {
      // Bit 30 set: the key was down already, an auto-repeat. A held Enter or
      // Space activates once (it would go on to press what the next page
      // focuses); a held Tab goes on moving the focus, as in the system's dialogs.
      const bool repeat = (lp & (LPARAM{1} << 30)) != 0;
      switch (wp) {
        case VK_RETURN:
          if (repeat) return 0;
          st->keys.push_back(Key::Enter);
          break;
        case VK_SPACE:
          if (repeat) return 0;
          st->keys.push_back(Key::Space);
          break;
        case VK_TAB:
          // The high bit of GetKeyState means Shift was down when this message was generated.
          st->keys.push_back((GetKeyState(VK_SHIFT) & 0x8000) ? Key::ShiftTab : Key::Tab);
          break;
        // Every other key gets default handling and asks for no frame.
        default: return DefWindowProcW(hwnd, msg, wp, lp);
      }
      st->needs_frame = true;
      return 0;
    }
    case WM_SETCURSOR:
      // Only the client area takes the toolkit's cursor; other hit areas keep the system's
      // cursors. Returning TRUE stops the class's arrow cursor from replacing it.
      if (LOWORD(lp) == HTCLIENT) {
        set_cursor_shape(st->cursor);
        return TRUE;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint validate the update region; otherwise WM_PAINT would keep
      // arriving. The drawing itself happens in the next frame.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      st->needs_frame = true;
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased; the next frame's GL paint covers the client area.
      return 1;
    case WM_DPICHANGED: {
      // LOWORD(wp) is the new DPI. The suggested position is kept, but the size is inner_size
      // times the new ppp, so the UI keeps its size in points: 960 points at 144 DPI become 1440
      // pixels.
      st->ppp = static_cast<float>(LOWORD(wp)) / 96.0f;
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   static_cast<int>(std::lround(st->inner_size.x * st->ppp)),
                   static_cast<int>(std::lround(st->inner_size.y * st->ppp)),
                   SWP_NOZORDER | SWP_NOACTIVATE);
      st->needs_frame = true;
      return 0;
    }
    case WM_VELMO_REPAINT:
    // After marking a frame as needed, these messages fall through to default handling.
    case WM_SIZE:
    case WM_ACTIVATE:
      st->needs_frame = true;
      break;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // No WM_QUIT: after a failed start the caller's message box must not
      // find one in the queue. The loop watches `destroyed` instead.
      st->destroyed = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- 3. window creation ------------------------------------------------------------------

unique_hicon make_icon(const IconData& icon) {
  const int w = icon.width, h = icon.height;
  // A zero or negative size, or pixel data that isn't exactly w*h*4 bytes, yields an empty handle,
  // and then no icon is set.
  if (w <= 0 || h <= 0 || icon.rgba.size() != static_cast<std::size_t>(w) * h * 4) return {};
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof(bi);
  bi.bV5Width = w;
  bi.bV5Height = -h;  // rows from the top
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_BITFIELDS;
  // The masks describe a 32-bit BGRA layout, which is why the loop below swaps red and blue.
  bi.bV5RedMask = 0x00FF0000;
  bi.bV5GreenMask = 0x0000FF00;
  bi.bV5BlueMask = 0x000000FF;
  bi.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&bi), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr || bits == nullptr) return {};
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {  // RGBA -> BGRA
    out[i] = icon.rgba[i + 2];
    out[i + 1] = icon.rgba[i + 1];
    out[i + 2] = icon.rgba[i];
    out[i + 3] = icon.rgba[i + 3];
  }
  // Monochrome bitmap rows are padded to 16 bits: (w + 15) / 16 * 2 bytes, so w = 20 takes 4 bytes
  // per row. The mask is all zero, so the colour bitmap's alpha shapes the icon.
  std::vector<std::uint8_t> mask_bits(static_cast<std::size_t>((w + 15) / 16 * 2) * h, 0);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, mask_bits.data());
  ICONINFO info{TRUE, 0, 0, mask, color};
  unique_hicon result(CreateIconIndirect(&info));
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not the icon was
  // created.
  DeleteObject(color);
  if (mask != nullptr) DeleteObject(mask);
  return result;
}

void make_transparent(HWND hwnd) {
  // Blur-behind with an empty region: the compositor uses the alpha channel
  // and blurs nothing.
  HRGN region = CreateRectRgn(0, 0, -1, -1);
  DWM_BLURBEHIND bb{};
  bb.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  bb.fEnable = TRUE;
  bb.hRgnBlur = region;
  DwmEnableBlurBehindWindow(hwnd, &bb);  // without a compositor the window is opaque
  if (region != nullptr) DeleteObject(region);
}

// ---- 4. OpenGL ---------------------------------------------------------------------------

std::string failure_detail() {
  // Read before any other call can overwrite it; a zero code becomes "no error code".
  const DWORD code = GetLastError();
  return code != 0 ? os_error_text(code) : std::string("no error code");
}

Result<int> choose_pixel_format(HDC dc, bool prefer_hardware) {
  PIXELFORMATDESCRIPTOR pfd{};
  // The return value is the number of formats. Formats are numbered from 1, which is why the loop
  // runs 1..count.
  const int count = DescribePixelFormat(dc, 1, sizeof(pfd), &pfd);
  int best = 0, best_score = -1;
  for (int i = 1; i <= count; ++i) {
    if (DescribePixelFormat(dc, i, sizeof(pfd), &pfd) == 0) continue;
    const DWORD need = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    if ((pfd.dwFlags & need) != need || pfd.iPixelType != PFD_TYPE_RGBA) continue;
    if (pfd.cColorBits < 24 || pfd.cAlphaBits < 8) continue;
    // Generic means the unaccelerated software implementation.
    const bool generic = (pfd.dwFlags & PFD_GENERIC_FORMAT) && !(pfd.dwFlags & PFD_GENERIC_ACCELERATED);
    int score = 0;
    // Hardware weighs more than all the other preferences together. A hardware format without
    // depth, stencil or accumulation scores 16+4+2+1 = 23, while the same generic format scores 7.
    // The strict > keeps the lowest index among ties.
    if (!generic && prefer_hardware) score += 16;
    if (pfd.cDepthBits == 0) score += 4;
    if (pfd.cStencilBits == 0) score += 2;
    if (pfd.cAccumBits == 0) score += 1;
    if (score > best_score) best = i, best_score = score;
  }
  if (best != 0) return best;
  // None with alpha: let the system choose one (the window is then opaque).
  PIXELFORMATDESCRIPTOR want{};
  want.nSize = sizeof(want);
  want.nVersion = 1;
  want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  want.iPixelType = PFD_TYPE_RGBA;
  want.cColorBits = 32;
  want.cAlphaBits = 8;
  want.iLayerType = PFD_MAIN_PLANE;
  // Cleared so that failure_detail reports only an error from ChoosePixelFormat.
  SetLastError(0);
  const int chosen = ChoosePixelFormat(dc, &want);
  // ChoosePixelFormat returns the nearest match, so OpenGL and double buffering are checked again.
  if (chosen != 0 && DescribePixelFormat(dc, chosen, sizeof(pfd), &pfd) != 0 &&
      (pfd.dwFlags & PFD_SUPPORT_OPENGL) && (pfd.dwFlags & PFD_DOUBLEBUFFER))
    return chosen;
  return fail("no suitable OpenGL pixel format (" + std::to_string(count) + " formats, " +
              failure_detail() + ")");
}

Result<unique_hglrc> create_gl_context(HDC dc, const NativeOptions& options) {
  auto format = choose_pixel_format(dc, options.hardware_acceleration_preferred);
  if (!format) return fail(format.error());
  PIXELFORMATDESCRIPTOR pfd{};
  // SetPixelFormat takes the chosen format's full descriptor. A window's pixel format can be set
  // only once.
  DescribePixelFormat(dc, *format, sizeof(pfd), &pfd);
  if (!SetPixelFormat(dc, *format, &pfd))
    return fail("couldn't set the OpenGL pixel format (" + failure_detail() + ")");
  unique_hglrc context(wglCreateContext(dc));
  if (!context) return fail("couldn't create the OpenGL context (" + failure_detail() + ")");
  if (!wglMakeCurrent(dc, context.get()))
    return fail("couldn't make the OpenGL context current (" + failure_detail() + ")");
  // A context that is current but returns no version string is treated as unusable.
  if (glGetString(GL_VERSION) == nullptr) return fail("the OpenGL context doesn't work");
  using SwapInterval = BOOL(WINAPI*)(int);
  // wglGetProcAddress needs a current context, hence this order. Interval 1 waits for vertical
  // blank; without the extension, the driver's default stays.
  if (auto proc = wglGetProcAddress("wglSwapIntervalEXT"))
    reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(proc))(options.vsync ? 1 : 0);
  return context;
}

}  // namespace

// ---- 5. run_native -----------------------------------------------------------------------

Status run_native(std::string_view app_name, NativeOptions options, AppCreator create) {
  (void)app_name;  // the window's title is its name for the system
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // CS_OWNDC gives the window a private DC for its whole life. The DC fetched below keeps its
  // pixel format and needs no release.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = CLASS_NAME;
  // An existing class is accepted, so a second run in the same process reuses it.
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail("couldn't register the window class (" + failure_detail() + ")");
  // Declared before the window, so at scope exit the window is destroyed before the class is
  // unregistered.
  ClassRegistration registration(instance);

  WindowState st;
  st.inner_size = options.inner_size;
  unique_hicon icon_big, icon_small;  // outlive the window that shows them
  // By default a borderless popup. The decorated style adds a caption and, when resizable, a
  // sizing frame and a maximise box.
  DWORD style = WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU;
  if (options.decorated) {
    style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (options.resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  }
  const DWORD ex_style = WS_EX_APPWINDOW;
  // The size here is provisional, in unscaled points; the DPI-scaled size is set below. &st
  // arrives in WM_NCCREATE, and st outlives the window because it is declared first.
  unique_hwnd window(CreateWindowExW(ex_style, CLASS_NAME, widen(options.title).c_str(), style, 0, 0,
                                     static_cast<int>(options.inner_size.x),
                                     static_cast<int>(options.inner_size.y), nullptr, nullptr,
                                     instance, &st));
  if (!window) return fail("couldn't create the window (" + failure_detail() + ")");
  HWND hwnd = window.get();

  // Size by the DPI of the monitor it starts on (the primary one), centred on
  // that whole monitor (not its work area, which a taskbar makes smaller).
  const UINT dpi = window_dpi(hwnd);
  // For example, 120 DPI gives ppp 1.25, so 960x640 points become a 1200x800 client area before
  // adjust_frame adds the frame.
  st.ppp = static_cast<float>(dpi) / 96.0f;
  RECT frame{0, 0, static_cast<LONG>(std::lround(options.inner_size.x * st.ppp)),
             static_cast<LONG>(std::lround(options.inner_size.y * st.ppp))};
  adjust_frame(frame, style, ex_style, dpi);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  MONITORINFO monitor{sizeof(monitor)};
  int x = 0, y = 0;
  if (GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor) &&
      options.centered) {
    const RECT& area = monitor.rcMonitor;
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  // The window stays hidden until ShowWindow, after the application is created.
  SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  if (options.icon) {
    icon_big = make_icon(*options.icon);
    icon_small = make_icon(*options.icon);
    if (icon_big) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_big.get()));
    if (icon_small)
      SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_small.get()));
  }
  if (options.transparent) make_transparent(hwnd);

  HDC dc = GetDC(hwnd);  // the class's own DC: never released
  if (dc == nullptr) return fail("couldn't get the window's device context (" + failure_detail() + ")");
  auto gl = create_gl_context(dc, options);
  if (!gl) return fail(gl.error());
  GlRenderer renderer;
  renderer.init();

  // Owned by a shared_ptr, so enable_shared_from_this works for the context.
  auto ctx = std::make_shared<Context>();
  // The creator already sees the window's area and density.
  ctx->impl().input.screen_rect = {0, 0, st.inner_size.x, st.inner_size.y};
  ctx->impl().input.pixels_per_point = st.ppp;
  ctx->impl().fonts.set_pixels_per_point(st.ppp);
  // The waker may run on any thread. It only posts a message, which sets needs_frame when
  // dispatched. It is cleared before the window and the loop go away.
  ctx->impl().set_repaint_waker([hwnd] { PostMessageW(hwnd, WM_VELMO_REPAINT, 0, 0); });
  std::unique_ptr<App> app = create(*ctx);
  if (!app) {
    ctx->impl().set_repaint_waker(nullptr);
    renderer.destroy();
    return fail("the application could not be created");
  }

  ShowWindow(hwnd, SW_SHOW);
  const double start = seconds_now();
  double deadline = HUGE_VAL;  // of a requested repaint, seconds
  Status status;
  bool quit = false;
  while (!quit) {
    MSG msg;
    // Every queued message is dispatched before deciding on a frame, so one frame sees all the
    // input gathered so far.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // destroyed can come from WM_CLOSE, from out.close or from the system destroying the window.
    if (quit || st.destroyed) break;

    const double now = seconds_now() - start;
    // A deadline that has passed turns into a frame; HUGE_VAL means no deadline.
    if (now >= deadline) {
      st.needs_frame = true;
      deadline = HUGE_VAL;
    }
    // A minimised window never paints. The wait lasts until the deadline, rounded up to whole
    // milliseconds (0.2504 s gives 251 ms), and the clamp keeps it within one day. A frame still
    // pending while minimised is checked again every 100 ms.
    if (!st.needs_frame || IsIconic(hwnd)) {
      DWORD timeout = INFINITE;
      if (deadline != HUGE_VAL)
        timeout = static_cast<DWORD>(std::ceil(std::clamp(deadline - now, 0.0, 86400.0) * 1000.0));
      if (st.needs_frame) timeout = std::min<DWORD>(timeout, 100);  // minimised: check now and then
      if (MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
          WAIT_FAILED) {
        status = fail("the event loop failed (" + failure_detail() + ")");
        break;
      }
      continue;
    }

    // One frame: update, render, swap, then the app's commands.
    st.needs_frame = false;
    Context::FrameInput input;
    input.time = now;
    input.screen_rect = {0, 0, st.inner_size.x, st.inner_size.y};
    input.pixels_per_point = st.ppp;
    input.pointer.swap(st.pointer);
    input.keys.swap(st.keys);
    ctx->begin_frame(std::move(input));
    app->update(*ctx);
    Context::FrameOutput out = ctx->end_frame();
    // Texture uploads and frees are applied before painting, so the meshes find their textures.
    auto deltas = ctx->take_texture_deltas();
    renderer.apply(deltas);
    RECT client{};
    GetClientRect(hwnd, &client);
    // The client size is passed in pixels while the meshes are in points; ppp scales between them.
    renderer.paint(out.meshes, client.right - client.left, client.bottom - client.top, st.ppp,
                   app->clear_color());
    SwapBuffers(dc);

    // The new shape is applied at once only while the pointer is over this window. Otherwise the
    // next WM_SETCURSOR applies it.
    if (out.cursor != st.cursor) {
      st.cursor = out.cursor;
      POINT p;
      if (GetCursorPos(&p) && WindowFromPoint(p) == hwnd) set_cursor_shape(st.cursor);
    }
    // A delay of zero or less asks for the next frame immediately. Otherwise the earliest deadline
    // wins: asking for 0.5 s while a deadline is 0.2 s away keeps 0.2 s. at uses the same clock as
    // now.
    if (out.repaint_after) {
      const double at = (seconds_now() - start) + *out.repaint_after;
      if (*out.repaint_after <= 0) st.needs_frame = true;
      else deadline = std::min(deadline, at);
    }
    if (out.close) {
      // WM_DESTROY then sets destroyed, which ends the loop at its next check.
      DestroyWindow(hwnd);
    } else {
      if (out.minimize) ShowWindow(hwnd, SW_MINIMIZE);
      if (out.start_drag) {
        // The system moves the window until the button is released; that release
        // never reaches us, so the press ends here.
        st.button_down = false;
        ReleaseCapture();
        POINT p{};
        GetCursorPos(&p);
        // HTCAPTION starts the system's move loop, and SendMessageW returns only after the move
        // ends. So the second GetCursorPos reads where the button was released.
        SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        st.pointer.push_back({PointerEvent::Kind::Up,
                              {static_cast<float>(p.x) / st.ppp, static_cast<float>(p.y) / st.ppp}});
        st.needs_frame = true;
      }
    }
    // Hands the frame's buffers back to the context for reuse.
    ctx->impl().recycle(std::move(out));
    ctx->impl().recycle(std::move(deltas));
  }

  // Teardown order: no more wake-ups, on_exit, the app, then the renderer while its GL context is
  // still current, and finally the context.
  ctx->impl().set_repaint_waker(nullptr);
  app->on_exit();
  app.reset();
  renderer.destroy();
  gl->reset();
  // An already destroyed window is released rather than destroyed a second time by unique_hwnd.
  if (st.destroyed) window.release();
  return status;
}

}  // namespace velmo::ui
