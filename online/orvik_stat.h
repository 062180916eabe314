#pragma once
// Client of the account-and-statistics service. The only manager that makes its own object.
//
// Requests go through a transport. Until the network client is plugged in, the default transport
// records every request in memory and answers the game-play request with a local game id.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"

using StatForm = std::vector<std::pair<std::string, std::string>>;

class IStatTransport {
 public:
  virtual ~IStatTransport() = default;
  // Posts the form to the service path with the cookie header; done(ok, reply body) runs on the
  // main thread, at once or later.
  virtual void Post(const std::string& path, const StatForm& form, const std::string& cookie,
                    std::function<void(bool ok, const std::string& body)> done) = 0;
};

// Keeps the requests in memory (the newest 1000).
class LocalStatRecorder : public IStatTransport {
 public:
  struct Request {
    std::string path;
    StatForm form;
    bool hadCookie = false;
  };
  void Post(const std::string& path, const StatForm& form, const std::string& cookie,
            std::function<void(bool ok, const std::string& body)> done) override;
  const std::deque<Request>& Requests() const { return requests; }

 private:
  std::deque<Request> requests;
  int nextGameId = 1;
};

class OrvikStat : public pf::Component {
 public:
  // Makes itself where PlayerId finds the player id.
  OrvikStat();

  // The one OrvikStat; when none exists, makes the object "OrvikStat" (kept across scene loads).
  static OrvikStat* Instance();

  // The player id (kept in PlayerId): the session uid up to its first ":". The first non-empty
  // value is kept for the rest of the run; empty while no account exists.
  static std::string TrimmedUid();
  // Replaces the kept player id; an empty value is ignored.
  static void SetTrimmedUid(const std::string& playerId);
  // Forgets the kept player id (a new account in the same run).
  static void ClearTrimmedUid();
  // The player id computed from uid now, without the cache.
  std::string GetTrimmedUid() const;

  // Session cookie value, returned at register or log-in; kept in memory only, never logged.
  std::string uid;
  // The app's bundle version given at initialisation.
  int version = 0;
  // The id of the last game play started, once the service has answered; 0 before the first
  // and for a play without an id.
  int game_id = 0;

  void SetTransport(std::shared_ptr<IStatTransport> next) { transport = std::move(next); }
  IStatTransport& Transport();

  // Reports a game play and keeps the id the service returns for the next game record.
  void SendGameStart();
  // Reports the result of the last game play started. While that play's id has not come back
  // yet, the record waits for it, so it is never filed under another game.
  void SendGameEnd(int special_event_1, int special_event_2, int special_event_3, int special_event_4,
                   int special_event_5);
  // Reports a diamond spend; release builds only.
  void SendDiamondPurchase(int diamondUsage, const std::string& productName, bool isSuccessful);
  // Sets the public full nickname.
  void SendUserSetBasicInformation(const std::string& nickname, int gender, int age);

 private:
  void PostForm(const std::string& path, const StatForm& form,
                std::function<void(bool ok, const std::string& body)> done = {});
  // One reported game play: its id once the reply is in, and the records waiting for it.
  struct GamePlay {
    bool answered = false;
    int id = 0;
    std::vector<StatForm> waitingRecords;
  };
  void PostGameRecord(StatForm form, int id);

  std::shared_ptr<IStatTransport> transport;
  std::shared_ptr<GamePlay> lastGamePlay;
};
