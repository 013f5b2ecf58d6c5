// The page interface script and its isolated-world half, embedded at build
// time from page_world.js and isolated_world.js.
//
// The page half gives every page the global `window.__TQ_SHELL__`:
//   core.invoke(name, args) -> Promise   (resolves with the reply, rejects
//                                         with the error text)
//   events.on(name, handler) -> Promise<id>, handler(payload, name)
//   events.off(id), events.emit(name, payload), events.emitTo(label, name, payload)
// It hands each call to the isolated half over a private DOM node that page
// scripts never see; only the isolated half reaches the native handler.
#pragma once

#include <string_view>

namespace tq::shell {

// Goes into AppContext::page_interface_scripts.
std::string_view page_interface_script();

// Injected by the backend into the isolated world, every frame.
std::string_view isolated_channel_script();

inline constexpr std::string_view kChannelWorld = "tq-shell-channel";
inline constexpr std::string_view kChannelHandler = "tqShellChannel";

}  // namespace tq::shell
