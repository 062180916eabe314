#pragma once
// The kind of a running level, as the game screen knows it.
enum class GameType { Main = 0, Challenge = 1, TimeChallenge = 2, Event = 3 };
