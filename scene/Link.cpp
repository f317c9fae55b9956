// The node chain and the animation chain: attaching, detaching, deleting, the walks
// and the flat clone.
//
// Both chains keep a back pointer beside next (chainPrev, prevLink; a first link also
// knows it is its owner's head). Nothing outside this file sees them; they let a node
// or link that sits in a chain be taken out in O(1) before it is attached again, so no
// chain ever shares its tail with another, and a link never has to ask an owner that
// may be gone where it sits.
//
// Walks and deletion: a walk holds the node and link it will visit next. Whatever is
// deleted while any walk runs is unlinked and loses its handles at once, marked
// deleted, and freed when the outermost walk returns. A walk that finds what it held
// deleted starts over at its first node: everything it already ran carries the
// current time and is passed over, so nothing runs twice.
#include "scene/Link.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "scene/NodeServices.h"
#include "scene/SceneLocal.h"

namespace scene {

struct ChainAccess {
  // The walk state of the main thread: depth of nested walks and what waits to be freed.
  struct WalkState {
    int depth = 0;
    std::vector<LINK*> deadNodes;      // heads of deleted chains
    std::vector<ANILINK*> deadLinks;
  };
  static WalkState& Walks() {
    static WalkState state;
    return state;
  }

  static void FreeDeadObjects() {
    WalkState& walks = Walks();
    // A destructor may delete more (a controller its objects); loop until quiet.
    while (!walks.deadLinks.empty() || !walks.deadNodes.empty()) {
      // Links first: their owners may be among the dead nodes.
      std::vector<ANILINK*> links;
      links.swap(walks.deadLinks);
      for (ANILINK* link : links) delete link;
      std::vector<LINK*> nodes;
      nodes.swap(walks.deadNodes);
      for (LINK* node : nodes) delete node;
    }
  }

  static void ReleaseHandle(uint32_t& handle) {
    Services().RemoveHandle(handle);
    handle = 0;
  }

  // Every node of the chain from head on, and their links, resolve to null from now on.
  static void MarkDead(LINK* head) {
    for (LINK* node = head; node; node = node->next) {
      node->isDeleted = true;
      Services().NodeGone(*node);
      ReleaseHandle(node->handle);
      for (ANILINK* link = node->firstAniLink; link; link = link->next) {
        link->isDeleted = true;
        ReleaseHandle(link->handle);
      }
    }
  }

  static void Destroy(LINK* head) {
    if (Walks().depth > 0) {
      MarkDead(head);
      Walks().deadNodes.push_back(head);
    } else {
      delete head;
    }
  }

  static void Destroy(ANILINK* link) {
    if (Walks().depth > 0) {
      link->isDeleted = true;
      ReleaseHandle(link->handle);
      Walks().deadLinks.push_back(link);
    } else {
      delete link;
    }
  }

  // Takes node and its descendants out of the chain it sits in: they form node's
  // chain in their order, the other nodes after it close up behind its predecessor.
  // A head keeps its chain. O(chain length * depth).
  static void Separate(LINK* node) {
    LINK* keptTail = node->chainPrev;
    if (!keptTail) return;
    LINK* rest = node->next;
    keptTail->next = nullptr;
    node->chainPrev = nullptr;
    node->next = nullptr;
    LINK* movedTail = node;
    while (rest) {
      LINK* following = rest->next;
      rest->next = nullptr;
      rest->chainPrev = nullptr;
      if (LeadsTo(rest, node)) {
        Link(movedTail, rest);
        movedTail = rest;
      } else {
        Link(keptTail, rest);
        keptTail = rest;
      }
      rest = following;
    }
  }

  static void Link(LINK* tail, LINK* node) {
    tail->next = node;
    if (node) node->chainPrev = tail;
  }

  static void Link(ANILINK* tail, ANILINK* link) {
    tail->next = link;
    if (link) link->prevLink = tail;
  }

  static void SetHead(LINK& node, ANILINK* link) {
    node.firstAniLink = link;
    if (link) {
      link->prevLink = nullptr;
      link->isHead = true;
    }
  }

  // Takes link out of the chain it sits in; the links around it close up. Its owner is
  // alive while it is a head: a node deletes its chain with itself.
  static void Unlink(ANILINK* link) {
    if (link->prevLink) {
      Link(link->prevLink, link->next);
    } else if (link->isHead) {
      SetHead(*link->owner, link->next);
    } else {
      return;
    }
    link->next = nullptr;
    link->prevLink = nullptr;
    link->isHead = false;
  }

  // link and every link after it move to owner.
  static void Adopt(ANILINK* link, LINK* owner) {
    for (; link; link = link->next) link->owner = owner;
  }

  static ANILINK* LastLink(ANILINK* link) {
    while (link->next) link = link->next;
    return link;
  }

  static bool LeadsTo(const LINK* node, const LINK* ancestor) {
    for (const LINK* up = node->parent; up; up = up->parent) {
      if (up == ancestor) return true;
    }
    return false;
  }

  // Appends link's chain to node's; false (and a log line) when that would close a loop.
  static bool AttachChain(LINK* node, LINK* link) {
    if (!link || node->isDeleted || link->isDeleted) return false;
    if (link == node || LeadsTo(node, link)) {
      WriteLogParams("Attach refused: a node cannot hang on itself or on its own descendant (uid %u).",
                     link->uid);
      return false;
    }
    link->parent = nullptr;
    Separate(link);
    // Only a head keeps nodes that are not its descendants in its chain.
    for (const LINK* inChain = link; inChain; inChain = inChain->next) {
      if (inChain == node) {
        WriteLogParams("Attach refused: the chain of node %u already holds the node it would hang on.",
                       link->uid);
        return false;
      }
    }
    LINK* last = node;
    while (last->next) last = last->next;
    Link(last, link);
    return true;
  }

  static void UpdateAniLinks(LINK& node, uint32_t timeMs) {
    ANILINK* link = node.firstAniLink;
    while (link) {
      ANILINK* following = link->next;  // taken before the call, so a link may go
      if (!link->isDeleted && link->lastUpdateMs < timeMs) {
        link->lastUpdateMs = timeMs;
        link->Update(timeMs);
      }
      if (node.isDeleted) return;
      // A deleted link has left every live chain, so starting over cannot meet it again.
      if (following && following->isDeleted) following = node.firstAniLink;  // what ran is passed over
      link = following;
    }
  }

  static void UpdateTree(LINK* start, uint32_t timeMs) {
    LINK* node = start;
    while (node) {
      LINK* following = node->next;  // taken before the calls, as the links' next
      UpdateAniLinks(*node, timeMs);
      if (!node->isDeleted && node->lastUpdateMs < timeMs) {
        node->lastUpdateMs = timeMs;
        node->Update(timeMs);
      }
      if (following && following->isDeleted) following = start->isDeleted ? nullptr : start;
      node = following;
    }
  }

  // Drawing has no time stamps to pass over what ran, so a render walk whose next node
  // was deleted ends there; the rest is drawn next frame.
  static void RenderTree(LINK* start, uint32_t timeMs) {
    for (LINK* node = start; node && !node->isDeleted;) {
      LINK* following = node->next;
      for (ANILINK* link = node->firstAniLink; link && !node->isDeleted;) {
        ANILINK* followingLink = link->next;
        if (!link->isDeleted) link->Render(timeMs);
        link = followingLink && !followingLink->isDeleted ? followingLink : nullptr;
      }
      if (!node->isDeleted) node->Render(timeMs);
      if (following && following->isDeleted) break;
      node = following;
    }
  }
};

namespace {

class WalkGuard {
 public:
  WalkGuard() { ++ChainAccess::Walks().depth; }
  ~WalkGuard() {
    if (--ChainAccess::Walks().depth == 0) ChainAccess::FreeDeadObjects();
  }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;
};

}  // namespace

LINK::LINK(LINK* parentNode)
    : parent(parentNode),
      ownerBoneId(0),
      lastUpdateMs(0),
      uid(NewUID()),
      visible(1),
      firstAniLink(nullptr),
      next(nullptr),
      chainPrev(nullptr),
      handle(Services().AddHandle(this, kHandleKindNode)),
      isDeleted(false) {}

LINK::~LINK() {
  // A node marked dead during a walk was reported then.
  if (!isDeleted) Services().NodeGone(*this);
  ChainAccess::ReleaseHandle(handle);
  // Deleted in place by engine code: no chain may keep a freed node.
  ChainAccess::Separate(this);
  for (ANILINK* link = firstAniLink; link;) {
    ANILINK* following = link->next;
    link->next = nullptr;
    link->prevLink = nullptr;
    link->isHead = false;
    delete link;
    link = following;
  }
  firstAniLink = nullptr;
  // The rest of the chain, one node at a time: each is cut off before it is deleted,
  // so no destructor follows a chain and the stack stays flat.
  LINK* rest = next;
  next = nullptr;
  while (rest) {
    LINK* node = rest;
    rest = node->next;
    node->next = nullptr;
    node->chainPrev = nullptr;
    delete node;
  }
}

LINK* LINK::Clone() const { return new LINK; }

void LINK::Attach(LINK* link) { (void)AppendChain(link); }

bool LINK::AppendChain(LINK* link) { return ChainAccess::AttachChain(this, link); }

// Nodes and links deleted during a walk are left alone by every edit until they are
// freed: moved out of their dead chain they would be freed by nobody.
void LINK::Detach() {
  if (!parent || isDeleted) return;
  parent = nullptr;
  ChainAccess::Separate(this);
}

void LINK::Delete() {
  if (isDeleted) return;
  parent = nullptr;
  ChainAccess::Separate(this);
  ChainAccess::Destroy(this);
}

void LINK::AppendAniLink(ANILINK* link) {
  if (!link || link->isDeleted || isDeleted) return;
  ChainAccess::Unlink(link);  // out of any chain it sits in: no chain shares a tail
  ChainAccess::Adopt(link, this);
  if (firstAniLink) {
    ChainAccess::Link(ChainAccess::LastLink(firstAniLink), link);
  } else {
    ChainAccess::SetHead(*this, link);
  }
}

void LINK::UpdateTree(LINK* node, uint32_t timeMs) {
  if (!node || node->isDeleted) return;
  WalkGuard guard;
  ChainAccess::UpdateTree(node, timeMs);
}

void LINK::RenderTree(LINK* node, uint32_t timeMs) {
  if (!node) return;
  WalkGuard guard;
  ChainAccess::RenderTree(node, timeMs);
}

const LINK* FirstNodeOfType(const LINK* from, int type) {
  for (const LINK* node = from; node; node = node->GetChild()) {
    if (node->GetType() == type) return node;
  }
  return nullptr;
}

bool LINK::ValidateChain(const LINK* head) {
  if (!head || head->chainPrev || head->parent) return false;
  std::vector<const LINK*> seen;
  for (const LINK* node = head; node; node = node->next) {
    if (node->isDeleted || (node->next && node->next->chainPrev != node)) return false;
    for (const LINK* earlier : seen) {
      if (earlier == node) return false;  // a loop
    }
    // A parent stands earlier in the same chain.
    if (node != head && node->parent &&
        std::find(seen.begin(), seen.end(), node->parent) == seen.end()) {
      return false;
    }
    seen.push_back(node);
    const ANILINK* previous = nullptr;
    size_t linkCount = 0;
    for (const ANILINK* link = node->firstAniLink; link; link = link->next) {
      if (link->owner != node || link->isDeleted || link->prevLink != previous ||
          link->isHead != (previous == nullptr) || ++linkCount > 1000000) {
        return false;
      }
      previous = link;
    }
  }
  return true;
}

LINK* LINK::CloneTree(const LINK* node) {
  LINK* first = nullptr;
  LINK* last = nullptr;
  for (const LINK* source = node; source; source = source->next) {
    LINK* copy = source->Clone();
    if (!copy) continue;
    if (first) {
      copy->parent = first;
      ChainAccess::Link(last, copy);
    } else {
      first = copy;
      copy->parent = nullptr;
    }
    last = copy;
    ANILINK* linkTail = nullptr;
    for (const ANILINK* link = source->firstAniLink; link; link = link->next) {
      ANILINK* linkCopy = link->Clone();
      if (!linkCopy) continue;
      linkCopy->owner = copy;
      if (linkTail) {
        ChainAccess::Link(linkTail, linkCopy);
      } else {
        ChainAccess::SetHead(*copy, linkCopy);
      }
      linkTail = linkCopy;
    }
  }
  return first;
}

ANILINK::ANILINK()
    : owner(nullptr),
      lastUpdateMs(0),
      next(nullptr),
      prevLink(nullptr),
      isHead(false),
      handle(Services().AddHandle(this, kHandleKindAniLink)),
      isDeleted(false) {}

ANILINK::~ANILINK() {
  ChainAccess::ReleaseHandle(handle);
  // Deleted in place by engine code: the chain closes up. The first link of a chain
  // that heads no node leaves the rest as a chain of its own.
  ChainAccess::Unlink(this);
  if (next) next->prevLink = nullptr;
}

void ANILINK::Attach(ANILINK* link) {
  if (!link || link == this || link->isDeleted || isDeleted) return;
  ChainAccess::Unlink(link);
  for (const ANILINK* inChain = link; inChain; inChain = inChain->next) {
    if (inChain == this) {
      WriteLog("Animation link attach refused: it would close a loop.");
      return;
    }
  }
  ChainAccess::Adopt(link, owner);
  ChainAccess::Link(ChainAccess::LastLink(this), link);
}

void ANILINK::Detach() {
  if (!isDeleted) ChainAccess::Unlink(this);
}

void ANILINK::Delete() {
  if (isDeleted) return;
  ChainAccess::Unlink(this);
  ChainAccess::Destroy(this);
}

}  // namespace scene
