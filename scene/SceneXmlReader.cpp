// Reading scene documents: a file through the search list or a text in memory, parsed
// whole, then the top-level elements by name in the order the passes of a load need
// them (scene/LevelLoad.cpp runs the passes). Every element that may occur more than
// once is read each time it occurs.
//
// Includes are read where they stand, at once and under the same pass. The chain of
// files being read is kept: an include that names a file already open (itself or one
// that includes it, under any spelling) is refused with a log line instead of
// recursing for ever, and so is a chain deeper than kMaxIncludeDepth and every
// document past kMaxDocumentsRead in one read of a level.
#include <strings.h>

#include <cmath>
#include <cstdio>

#include "core/Console.h"
#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/ResourceFile.h"
#include "core/ResourceList.h"
#include "platform/Xml.h"
#include "scene/HookCall.h"
#include "scene/Scene.h"
#include "scene/SceneLocal.h"
#include "scene/SerialStream.h"

namespace scene {

namespace {

// Levels nest includes two or three deep; a chain past this is a mistake of the data.
constexpr int kMaxIncludeDepth = 16;
// Documents one read of a level may open, its includes' includes counted. Within the
// depth limit, files that each include the next a few times would multiply the work
// (eight includes a file, sixteen deep, are 8^16 documents); real levels read tens.
constexpr int kMaxDocumentsRead = 256;
constexpr float kNoFogDistance = 30000.0f;

// The first child element of that name, or null.
const platform::XmlNode* Child(const platform::XmlNode& element, const char* name) {
  return element.FirstChildElement(name);
}

// Every element named name among first and its following siblings.
template <class Visit>
void ForEachElement(const platform::XmlNode* first, const char* name, Visit visit) {
  for (const platform::XmlNode* node = first; node; node = node->NextSibling()) {
    if (node->IsElement() && node->Name() == name) visit(*node);
  }
}

}  // namespace

core::Matrix4x4 CameraRotation(const core::vec3_t& rotationDeg) {
  core::Matrix4x4 turns[3];
  turns[0].Rotate(rotationDeg.x, 1.0f, 0.0f, 0.0f);
  turns[1].Rotate(rotationDeg.y, 0.0f, 1.0f, 0.0f);
  turns[2].Rotate(rotationDeg.z, 0.0f, 0.0f, 1.0f);
  core::Matrix4x4 matrix;
  for (const core::Matrix4x4& turn : turns) {
    core::Matrix4x4 product;
    turn.Multiply(matrix, product);  // each new turn on the left
    matrix = product;
  }
  return matrix;
}

// Missing includes are no error: levels list includes and packs that a release leaves out.
void Scene::ReadSceneFile(const char* fileName) {
  const std::string name = fileName ? fileName : "";
  // Pass 2 meets the refusals of pass 1 again: one line per load is enough.
  const bool isLogged = readPass != ReadPass::Second;
  if (openDocuments.empty()) StartDocumentBudget();  // the level's own document
  if (static_cast<int>(openFiles.size()) >= kMaxIncludeDepth) {
    if (isLogged) WriteLogParams("%s: includes \"%s\" past %d nested includes; skipped.", CurrentDocument(),
                   name.c_str(), kMaxIncludeDepth);
    return;
  }
  if (documentsRead >= kMaxDocumentsRead) {
    if (isLogged && !isBudgetLogged) {
      WriteLogParams("%s: includes \"%s\" after %d documents read; it and the rest are skipped.",
                     CurrentDocument(), name.c_str(), kMaxDocumentsRead);
    }
    isBudgetLogged = true;
    return;
  }
  core::ResourceFile file;
  file.Open(name);
  if (file.GetSize() == 0) {
    if (!isLogged) return;
    // A level itself that cannot be read is worth a word: without it the screen stays
    // black with nothing saying why. The console shows it too, as "map" was typed there.
    // A missing include stays silent: a release may leave one out.
    const bool isLevel = openFiles.empty();
    char line[400];
    if (file.Locate(name)) {
      std::snprintf(line, sizeof line, "%s: empty or unreadable; not read.", name.c_str());
    } else if (isLevel) {
      std::snprintf(line, sizeof line, "Level \"%s\" cannot be opened or is empty; the scene stays empty.",
                    name.c_str());
    } else {
      return;
    }
    WriteLog(line);
    if (core::Console* console = core::Console::Current(); console && isLevel) console->Printf("%s", line);
    return;
  }
  // Compared by the file found, not by spelling: "./a.xml", "A.XML" or "a//b.xml" name
  // a document as well as its own name does.
  for (const std::string& open : openFiles) {
    if (open == file.Identity()) {
      if (isLogged) WriteLogParams("%s: includes \"%s\", which is being read already; skipped.", CurrentDocument(),
                     name.c_str());
      return;
    }
  }
  ++documentsRead;
  const std::string identity = file.Identity();
  const auto read = [&](const platform::XmlDocument& document) {
    openFiles.push_back(identity);
    ReadDocument(name.c_str(), document);
    openFiles.pop_back();
  };
  // Pass 2 takes pass 1's tree of a file that still comes from the same supplier (a
  // level's own resources may have put another one in front of it meanwhile).
  if (readPass == ReadPass::Second) {
    for (const ParsedDocument& parsed : passOneDocuments) {
      if (parsed.identity == identity) {
        read(*parsed.document);
        return;
      }
    }
  }
  std::string text(file.GetSize(), '\0');
  text.resize(file.Read(text.data(), text.size()));
  file.Close();
  auto document = std::make_unique<platform::XmlDocument>();
  // The text ends at its first zero byte, as it always did.
  if (!ParseDocument(name.c_str(), std::string_view(text.c_str()), *document)) return;
  read(*document);
  if (readPass == ReadPass::First) passOneDocuments.push_back({identity, std::move(document)});
}

bool Scene::ParseDocument(const char* fileName, std::string_view text, platform::XmlDocument& document) {
  if (document.Parse(text)) return true;
  // Pass 2 meets the same text again: one line per load.
  if (readPass != ReadPass::Second) WriteLogParams("%s: %s; not read.", fileName, document.ErrorText().c_str());
  return false;
}

void Scene::StartDocumentBudget() {
  documentsRead = 0;
  isBudgetLogged = false;
}

void Scene::ReadSceneXml(const char* fileName, std::string_view text) {
  StartDocumentBudget();
  platform::XmlDocument document;
  if (ParseDocument(fileName, text, document)) ReadDocument(fileName, document);
}

void Scene::ReadDocument(const char* fileName, const platform::XmlDocument& document) {
  const platform::XmlNode* root = document.FirstChild();
  while (root && !(root->IsElement() && root->Name() == "scene")) root = root->NextSibling();
  if (!root) {
    if (readPass != ReadPass::Second) WriteLogParams("%s: no <scene> element; not read.", fileName);
    return;
  }
  openDocuments.push_back(fileName);
  ReadSceneRoot(fileName, *root);
  openDocuments.pop_back();
}

void Scene::ReadSceneRoot(const char* fileName, const platform::XmlNode& root) {
  const platform::XmlNode* const first = root.FirstChild();
  const bool isFirst = readPass == ReadPass::First;
  const bool isSecond = readPass == ReadPass::Second;
  if (!isSecond) {
    ForEachElement(first, "resources", [](const platform::XmlNode& resources) {
      for (const platform::XmlNode* entry = resources.FirstChildElement(); entry;
           entry = entry->NextSiblingElement()) {
        const char* path = entry->Attribute("path");
        if (!path) continue;
        if (entry->Name() == "PATH") {
          (void)core::AddPath(path);
        } else if (entry->Name() == "PACKFILE") {
          (void)core::AddPackFile(path);
        } else if (entry->Name() == "DISKFILE") {
          (void)core::AddDiskFile(path);
        }
      }
    });
  }
  ReadIncludes(first);
  if (isFirst) {
    if (const char* screen = root.Attribute("screen")) loadingScreen = screen;
  }
  if (isSecond) {
    ForEachElement(first, "area_objects", [&](const platform::XmlNode& areaObjects) {
      if (!areas.ReadXml(areaObjects)) WriteLogParams("%s: <area_objects> holds no rooms; skipped.", fileName);
    });
    // The outermost document decides: an include without rooms must not put a default
    // room in the way of the rooms its includer brings.
    if (openDocuments.size() == 1) {
      hasOwnRooms = areas.RoomCount() > 0;
      if (!hasOwnRooms) areas.CreateDefaultRoom();
    }
  }
  ReadObjectList(first, "static_objects", 0);
  ReadObjectList(first, "dynamic_objects", kListDynamic);
  ReadObjectList(first, "pool_objects", kListPool);
  ReadObjectList(first, "interface_objects", kListInterface);
  if (!isSecond) return;
  ReadCamera(first);
  ForEachElement(first, "string_table", [&](const platform::XmlNode& table) {
    for (int i = 0; i < table.AttributeCount(); ++i) {
      const platform::XmlAttribute* entry = table.AttributeAt(i);
      (void)stringTable.Add({entry->name, core::Utf8ToCp1251(entry->value)});
    }
  });
  ReadLighting(first);
  ReadFog(first);
  ReadWallmarks(first);
}

void Scene::ReadIncludes(const platform::XmlNode* first) {
  ForEachElement(first, "includes", [&](const platform::XmlNode& includes) {
    for (const platform::XmlNode* include = includes.FirstChildElement("include"); include;
         include = include->NextSiblingElement("include")) {
      if (const char* name = include->Attribute("name")) ReadSceneFile(name);
    }
  });
}

// Pass 1 counts every child node (white space included, as the bar always did); pass 2
// reads each and moves the bar; a merge reads without counting.
void Scene::ReadObjectList(const platform::XmlNode* first, const char* elementName, int listKind) {
  ForEachElement(first, elementName, [&](const platform::XmlNode& list) {
    for (const platform::XmlNode* child = list.FirstChild(); child; child = child->NextSibling()) {
      if (readPass == ReadPass::First) {
        ++loadObjectCount;
        continue;
      }
      (void)ReadObjectXml(*child, listKind);
      if (readPass != ReadPass::Second) continue;
      ++loadObjectProgress;
      // A count of 0 (objects brought by an include read only in pass 2) draws no bar.
      if (loadObjectCount <= 0) continue;
      const float fraction = std::fmin(1.0f, static_cast<float>(loadObjectProgress) / loadObjectCount);
      DrawLoadPicture(LoadPicture::ProgressBar, loadingScreen.c_str(), fraction);
    }
  });
}

void Scene::ReadCamera(const platform::XmlNode* first) {
  ForEachElement(first, "camera", [&](const platform::XmlNode& element) {
    ReadFloatAttribute(element, "fov", camera.fovDeg);
    core::vec3_t position;
    core::vec3_t rotationDeg;
    if (const platform::XmlNode* child = Child(element, "position")) position = ReadXmlVector(*child);
    if (const platform::XmlNode* child = Child(element, "rotation")) rotationDeg = ReadXmlVector(*child);
    camera.matrix = CameraRotation(rotationDeg);
    camera.matrix.m[12] = position.x;
    camera.matrix.m[13] = position.y;
    camera.matrix.m[14] = position.z;
    camera.isOverridden = true;
    CallHook(hooks.loadSceneCamera, camera);
  });
}

void Scene::ReadLighting(const platform::XmlNode* first) {
  ForEachElement(first, "lighting", [&](const platform::XmlNode& lighting) {
    if (const platform::XmlNode* ambient = Child(lighting, "ambient_color")) {
      const Color colour = ReadXmlColor(*ambient);
      ambientColour = core::vec3_t(colour.r, colour.g, colour.b);
      ambientAlpha = colour.a;
    }
    // Kept as read while no lightmap reader is installed.
    if (const platform::XmlNode* lightmap = Child(lighting, "lightmap")) {
      if (hooks.readLightmap) {
        hooks.readLightmap(*lightmap);
      } else {
        lightmapXml = WriteElementText(*lightmap) + "\n\r";
      }
    }
  });
}

void Scene::ReadFog(const platform::XmlNode* first) {
  ForEachElement(first, "fog", [&](const platform::XmlNode& element) {
    fog.isEnabled = true;
    fog.startDist = kNoFogDistance;
    fog.endDist = kNoFogDistance;
    ReadFloatAttribute(element, "start", fog.startDist);
    ReadFloatAttribute(element, "end", fog.endDist);
    if (fog.startDist == fog.endDist) fog.isEnabled = false;
    int type = 0;
    fog.isTypeOne = ReadIntAttribute(element, "type", type) && type == 1;
    if (const char* sky = element.Attribute("sky")) fog.skyTexture = sky;
    if (const char* cloud = element.Attribute("cloud")) fog.cloudTexture = cloud;
    if (const platform::XmlNode* colour = Child(element, "color")) fog.colour = ReadXmlColor(*colour);
  });
}

void Scene::ReadWallmarks(const platform::XmlNode* first) {
  ForEachElement(first, "wallmarks", [&](const platform::XmlNode& element) {
    for (const platform::XmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
      if (child->Type() != platform::XmlNodeType::CData) continue;
      if (!hooks.serializeWallmarks) {
        wallmarkHex = child->Value();  // kept until the wallmark pools are there to read it
        continue;
      }
      SerialStream stream;
      stream.FromHex(child->Value());
      SetSerialDirection(SerialDirection::Reading);
      hooks.serializeWallmarks(stream);
    }
  });
}

}  // namespace scene
