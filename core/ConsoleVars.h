// The engine's console variables: one list, in registration order, from which the
// console registers them and every reader gets its entry pointer. Read a variable
// through its pointer at every use (the console or a script may change it at any
// time); code that reacts to a change clears the entry's `modified` after reacting.
// The pointers are set while a Console exists and null otherwise.
//
// X(name, default, saved to config.cfg, description or nullptr) for floats,
// S(...) the same for strings. base_dir's default is the program's folder (nullptr here).
#pragma once

namespace core {

// Holds the table of console variables as a macro that takes two row macros, so the same rows can
// be turned into whatever code the place using them needs. The expansion made here turns each row
// into the declaration of a ConsoleEntry pointer in namespace cvar; the rows' values play no part
// in it. The forward declaration is enough for pointers, but code that calls through one needs the
// full type. A new variable therefore starts as a row in the list, together with the matching
// change to the count at the end.
struct ConsoleEntry;

// X and S stand for macros supplied by the user of the list, and each row calls one of them with
// four arguments. No separator stands between rows, so the row macro has to bring its own
// semicolon or comma. The name is passed as a bare token: it can serve as an identifier, or as
// text through #name. Every row but the last ends in a backslash, and since lines are joined
// before comments are removed, a // comment inside the list would swallow the rows after it.
#define KORVEL_CONSOLE_VARIABLES(X, S)                                                  \
  X(con_speed, 1.0f, true, "console speed")                                             \
  S(base_dir, nullptr, true, "base game folder (need restart)")                         \
  X(r_mode, 2.0f, true, "video mode (need restart)")                                    \
  S(r_effect, "_default", true, "choose visual effect")                                 \
  X(r_anisotropy, 1.0f, true, "anisotropy level (need restart)")                        \
  X(r_clear_bb, 1.0f, true, "clear back buffer")                                        \
  X(r_draw_sky, 1.0f, true, "draw sky")                                                 \
  X(r_gamma, 1.0f, true, "gamma control (from 0.4 to 4.0)")                             \
  X(r_samples, 0.0f, true, "antialiasing control (need restart)")                       \
  X(r_trilinear, 1.0f, true, "trilinear filtering (need restart)")                      \
  X(r_texture_lod, 0.0f, true, "texture simplification (need restart)")                 \
  X(r_field, 0.0f, false, "top-bottom field [0..1]")                                    \
  X(r_lod_bias, 0.0f, true, "lod bias control [-8.0..+8.0]")                            \
  X(r_shadows, 1.0f, true, "draw shadows")                                              \
  X(r_environment, 1.0f, true, "environment mapping")                                   \
  X(r_flares, 1.0f, true, "draw light flares")                                          \
  X(r_wireframe, 0.0f, true, "wireframe mode")                                          \
  X(m_pitch, 0.2f, true, "mouse vertical sensitivity")                                  \
  X(m_yaw, 0.2f, true, "mouse horisontal sensitivity")                                  \
  X(m_filter, 1.0f, true, "use smooth mouse filter")                                    \
  X(snd_volume, 1.0f, true, "sound volume")                                             \
  X(snd_music, 0.8f, true, "music volume")                                              \
  X(snd_device, -1.0f, true, "sound renderer")                                          \
  X(m_gamespeed, 1.0f, false, nullptr)                                                  \
  X(n_drawfps, 0.0f, true, "draw fps")                                                  \
  X(n_ingame, 0.0f, true, "draw time spend in game")                                    \
  X(n_drawcounters, 0.0f, true, "draw engine counters")                                 \
  X(n_enableconsole, 1.0f, true, "enable console")                                      \
  X(s_showconfigonstartup, 1.0f, true, "show configuration window on startup")          \
  X(s_refreshrate, 100.0f, true, "video refresh rate")                                  \
  X(r_renderpath, -1.0f, true, "render path (need restart)")                            \
  X(r_target_size, 512.0f, true, "base offscreen size (256, 512, 1024)")                \
  X(r_scissor, 1.0f, true, "use light scissoring")                                      \
  X(e_effect_used, 0.0f, false, nullptr)                                                \
  X(e_effect_param_0, 0.0f, false, nullptr)                                             \
  X(e_effect_param_1, 0.0f, false, nullptr)                                             \
  X(e_glow_mul, 1.0f, false, nullptr)                                                   \
  X(e_glow_add, 0.0f, false, nullptr)                                                   \
  S(s_texturepack, "texturepack_hi.ezd", true, "used texture pack")                     \
  X(b_god, 0.0f, true, "god mode")                                                      \
  X(b_noclip, 0.0f, true, "noclip mode")                                                \
  X(p_player_speed, 8.0f, true, nullptr)                                                \
  X(p_always_run, 1.0f, true, nullptr)                                                  \
  X(w_fists, 20.0f, true, nullptr)                                                      \
  X(w_knife, 25.0f, true, nullptr)                                                      \
  X(w_axe, 35.0f, true, nullptr)                                                        \
  X(w_katana, 50.0f, true, nullptr)                                                     \
  X(w_makarov, 20.0f, true, nullptr)                                                    \
  X(w_ak, 20.0f, true, nullptr)                                                         \
  X(w_groza, 25.0f, true, nullptr)                                                      \
  X(w_brick, 25.0f, true, nullptr)                                                      \
  X(w_horn, 20.0f, true, nullptr)                                                       \
  X(w_saw, 10.0f, true, nullptr)                                                        \
  X(w_minigun, 30.0f, true, nullptr)                                                    \
  X(w_grenade, 250.0f, true, nullptr)                                                   \
  X(w_throw, 50.0f, true, nullptr)

// The entry pointers, under the variables' own names: cvar::r_gamma->Float().
namespace cvar {
// Only the name is used, so float and string rows can share this macro. The row for r_gamma, for
// example, becomes extern ConsoleEntry* r_gamma; and nothing more. Being extern, it reserves no
// storage: the pointers must be defined exactly once, in a source file, however many files include
// this header.
#define KORVEL_DECLARE_CVAR(name, value, isSaved, description) extern ConsoleEntry* name;
// The row macro is expanded at this point, so it can be undefined right after, leaving the name
// free for the files that include this header.
KORVEL_CONSOLE_VARIABLES(KORVEL_DECLARE_CVAR, KORVEL_DECLARE_CVAR)
#undef KORVEL_DECLARE_CVAR
}  // namespace cvar

// Kept by hand: 53 X rows and 3 S rows make 56. Nothing in this header compares it with the list,
// so adding or removing a row means changing it too.
constexpr int kConsoleVariableCount = 56;

}  // namespace core
