/*
 * Forwards sound and animation requests by name to whatever callables the current BoardLinks
 * holds, so replacing a sink affects the very next request.
 */
#include "game/board/board_effects.h"

#include "game/board/board_links.h"

using PellmoraKit::BoardLinks;

void BoardSound::Play(const std::string& name) { BoardLinks::Get().playSound(name); }

void BoardSound::SetSink(Sink sink) { BoardLinks::Get().playSound = std::move(sink); }

void BoardSound::Silence() {
  BoardLinks::Get().playSound = [](const std::string&) {};
}

bool BoardAnimation::Trigger(pf::GameObject* target, const std::string& trigger) {
  // A null target answers false before the link is called, so sinks get no null target from here.
  return target && BoardLinks::Get().animate(target, Kind::Trigger, trigger);
}

bool BoardAnimation::Play(pf::GameObject* target, const std::string& state) {
  return target && BoardLinks::Get().animate(target, Kind::State, state);
}

void BoardAnimation::SetSink(Sink sink) { BoardLinks::Get().animate = std::move(sink); }
