// The reader of "shader_setup.xml": shaders and setups into the two tables, each pass's
// programs loaded (or shared with an earlier pass of the same file), then every shader's
// setup indices resolved. Only the recipe of the chosen render path is read.
//
// Every content error stops the read with its text in ShaderErrorText, and the device
// start fails with that text in a box. Two limits are ours to decide: the 33rd shader
// and the 1025th setup are left out with one log line each, and the read goes on.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/ConsoleVars.h"
#include "core/Cp1251.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/ResourceFile.h"
#include "core/ResourceList.h"
#include "render/GlTable.h"
#include "render/RenderDevice.h"
#include "render/RenderPath.h"
#include "render/ShaderPrograms.h"
#include "render/ShaderSetup.h"
#include "render/ShaderSetupLocal.h"

namespace render {
namespace {

using platform::XmlNode;

// What NameIndex gives for a name is stored in the pass unchanged as its ProgramParam, and 0 is
// refused as an unknown name. The order of the names therefore has to follow that enumeration; the
// texture bindings below work the same way.
constexpr const char* kProgramParams[] = {"ambient_color", "specular_color", "camera_pos", "light_color",
                                          "light_pos",     "light_dir",      "light_matrix"};
constexpr const char* kTextureBindings[] = {"diffuse", "lightmap", "normal",        "environment",
                                            "shadow",  "mirror",   "offset",        "normalization",
                                            "specular_ramp", "projector", "terrain", "intensity"};

// The fallback stands for a missing attribute only; one that is present goes through DecimalOf,
// whatever its text.
int32_t IntAttribute(const XmlNode& node, const char* name, int32_t fallback) {
  const char* value = node.Attribute(name);
  return value ? DecimalOf(value) : fallback;
}

// A full table leaves the entry out and the read goes on; the first one left out is
// logged.
bool IsTableFull(int count, int limit, const char* what, const char* name, bool& isLogged) {
  if (count < limit) return false;
  if (!isLogged) {
    WriteLogParams("shader_setup.xml: more than %d %s; \"%.64s\" and the later ones are left out.", limit,
                   what, name);
  }
  isLogged = true;
  return true;
}

// Always false, so that a reader can write "return Error(...)". The arguments are passed in the
// order setup name, pass index; a format that has only "%s" leaves the index unused, which printf
// allows.
bool Error(const char* format, const char* setupName, int passIndex = 0) {
  SetShaderErrorText(format, setupName, passIndex);
  return false;
}

// The name of a shader or setup element, or null with the element's error.
const char* RequiredName(const XmlNode& element, const char* noAttributes, const char* unnamed) {
  const char* name = element.Attribute("name");
  if (element.AttributeCount() == 0) {
    SetShaderErrorText("%s", noAttributes);
  } else if (!name) {
    SetShaderErrorText("%s", unnamed);
  }
  return element.AttributeCount() == 0 ? nullptr : name;
}

// The state of one read. Its counters start at 0 and double as the next free slot of each table,
// so the tables must be cleared before a reader is made, as ReadShaderSetups does.
class SetupReader {
 public:
  explicit SetupReader(ShaderSetupTarget target) : target(target) {}

  bool Read(const platform::XmlDocument& document);

 private:
  bool ReadShader(const XmlNode& element);
  bool ReadSetup(const XmlNode& element);
  bool ReadRecipe(const XmlNode& element, ShaderSetup& setup);
  bool ReadPass(const XmlNode& element, const char* setupName, int passIndex, ShaderPass& pass);
  bool LoadVertexStage(const char* name, ShaderPass& pass);
  bool LoadFragmentStage(const char* name, ShaderPass& pass);

  // LoadPassFragmentStage makes the same test on its own renderPath argument; the two have to name
  // the same paths, or combiner stages would be read for a program of another kind.
  bool IsTextureShaderPath() const { return target.renderPath == 0 || target.renderPath == 2; }

  ShaderSetupTarget target;
  int shaderCount = 0;
  int setupCount = 0;
  bool isShaderLimitLogged = false;
  bool isSetupLimitLogged = false;
};

// Shaders and setups may come in any order and mixed, because shaders refer to setups by name and
// ResolveShaderSetups looks the names up after the read. Other elements are passed over; the first
// failure ends the walk.
bool SetupReader::Read(const platform::XmlDocument& document) {
  for (const XmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    if (!node->IsElement() || node->Name() != "shaders_setup") continue;
    for (const XmlNode* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
      if (child->Name() == "shader" && !ReadShader(*child)) return false;
      if (child->Name() == "setup" && !ReadSetup(*child)) return false;
    }
  }
  return true;
}

bool SetupReader::ReadShader(const XmlNode& element) {
  const char* name = RequiredName(element, "No params for shader!", "Unnamed shader!");
  if (!name) return false;
  // True, not false: a shader left out is no error, and false would stop the whole read.
  if (IsTableFull(shaderCount, kMaxShaders, "shaders", name, isShaderLimitLogged)) return true;
  Shader& shader = ShaderTable[shaderCount++];
  // Folds any non-zero number to 1, so "2" and "-1" both switch the property on. Attributes read
  // with IntAttribute directly keep their number.
  const auto flag = [&](const char* attribute, int32_t fallback) {
    return IntAttribute(element, attribute, fallback) != 0 ? 1 : 0;
  };
  CopyName(shader.name, name);
  shader.flags = IntAttribute(element, "flags", 0);
  shader.sort = flag("sort", 0);
  shader.twoSide = flag("two_side", 0);
  shader.noLight = flag("no_light", 0);
  shader.alphaTest = IntAttribute(element, "alpha_test", 0);
  shader.skinType = IntAttribute(element, "skin_type", 0);
  shader.writeZ = flag("write_z", 1);
  shader.polyOffset = flag("poly_offset", 0);
  shader.shadowCast = IntAttribute(element, "shadow_cast", 0);
  shader.shadowReceive = flag("shadow_receive", 0);
  shader.lightScale = IntAttribute(element, "light_scale", 1);
  const char* subst = element.Attribute("subst");
  // With the own name as default, the second lookup in ResolveShaderSetups just repeats the first
  // one and finds nothing new.
  CopyName(shader.subst, subst ? subst : name);
  return true;
}

bool SetupReader::ReadSetup(const XmlNode& element) {
  const char* name = RequiredName(element, "Shader setup have no atttribs!", "Unnamed shader setup!");
  if (!name) return false;
  if (IsTableFull(setupCount, kMaxShaderSetups, "setups", name, isSetupLimitLogged)) return true;
  ShaderSetup& setup = ShaderSetupTable[setupCount];
  // The name goes in before the passes are read. The program lookups walk the table up to the
  // first empty name, so this lets a pass share a program with an earlier pass of the same setup,
  // although setupCount does not include the setup yet.
  CopyName(setup.name, name);
  const char* pathElement = kRenderPaths[target.renderPath].setupElement;
  bool isRead = true;
  // Several recipes for the same path are read into the same slot one after the other: the pass
  // count of the last one stands, and its passes are written over the earlier ones.
  for (const XmlNode* child = element.FirstChildElement(pathElement); child && isRead;
       child = child->NextSiblingElement(pathElement)) {
    isRead = ReadRecipe(*child, setup);
  }
  // A setup read only partly keeps what it has: the tables stay as the error left them.
  if (setup.passCount != 0) {
    ++setupCount;
  } else if (isRead) {
    // A recipe with a pass count of 0 ends here too. The name is already in the slot and would
    // otherwise be found by lookups, and the next setup needs zeros, since ReadPass leaves the
    // fields of absent parameters and textures untouched.
    std::memset(&setup, 0, sizeof setup);  // no recipe for this path: the slot is reused
  }
  return isRead;
}

bool SetupReader::ReadRecipe(const XmlNode& element, ShaderSetup& setup) {
  if (element.AttributeCount() == 0) return Error("Shader setup %s have no attribs!", setup.name);
  const char* passes = element.Attribute("num_passes");
  if (!passes) return Error("Shader setup %s have no passes!", setup.name);
  // A negative count would keep a setup with no passes to draw: it counts as none.
  setup.passCount = PassCountOf(passes, "setup", setup.name);
  // Checked before any pass is read: the index test in the loop below compares with passCount, and
  // this limit is what keeps that index inside passes and isRead.
  if (setup.passCount > kMaxShaderPasses) {
    SetShaderErrorText("Shader setup %s more than %d passes!", setup.name, kMaxShaderPasses);
    return false;
  }
  bool isRead[kMaxShaderPasses] = {};
  for (const XmlNode* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Name().compare(0, 4, "pass") != 0) continue;
    // The number behind "pass" is the slot, so the elements may stand in any order. With
    // num_passes="2", "pass1" fills passes[1] and "pass2" is passed over without an error.
    const int passIndex = DecimalOf(child->Name().c_str() + 4);
    if (passIndex < 0 || passIndex >= setup.passCount) continue;
    if (!ReadPass(*child, setup.name, passIndex, setup.passes[passIndex])) return false;
    isRead[passIndex] = true;
  }
  // A gap is reported but does not fail the recipe: with three passes declared and only "pass0"
  // and "pass2" present, the count stays 3 and the read goes on.
  LogMissingPasses("setup", setup.name, isRead, setup.passCount);
  return true;
}

// Fills the pass in place, so an error halfway leaves the fields read so far. Both programs are
// required; parameters and textures are optional, and an absent one keeps the 0 of the cleared
// slot, which no valid name produces.
bool SetupReader::ReadPass(const XmlNode& element, const char* setupName, int passIndex, ShaderPass& pass) {
  if (element.AttributeCount() == 0) return Error("Shader setup %s pass %d have no attribs!", setupName, passIndex);
  const char* blend = element.Attribute("blend");
  if (!blend) {
    pass.blend = static_cast<int32_t>(BlendMode::None);
  } else if (const int mode = NameIndex(kBlendNames, blend); mode != 0) {
    pass.blend = mode - 1;
  }
  // Here a negative number means off, while the shader flags above take it as on. Without the
  // attributes a pass writes color but not alpha.
  pass.writeAlpha = IntAttribute(element, "write_alpha", 0) > 0 ? 1 : 0;
  pass.writeColor = IntAttribute(element, "write_color", 1) > 0 ? 1 : 0;

  const char* vp = element.Attribute("vp");
  if (!vp) return Error("Shader setup %s pass %d have no vertex program!", setupName, passIndex);
  // No Error call here or at the fragment stage: a failed load has already left a message with the
  // file name in ShaderErrorText, and a general one would replace it.
  if (!LoadVertexStage(vp, pass)) return false;
  const char* fp = element.Attribute("fp");
  if (!fp) return Error("Shader setup %s pass %d have no fragment program!", setupName, passIndex);
  if (!LoadFragmentStage(fp, pass)) return false;

  char attribute[32];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(attribute, sizeof attribute, "vp_param%d", i);
    if (const char* value = element.Attribute(attribute)) {
      pass.vertexParams[i] = NameIndex(kProgramParams, value);
      if (pass.vertexParams[i] == 0) return Error("Shader setup %s pass %d have invalid vertex param!", setupName, passIndex);
    }
  }
  for (int i = 0; i < 8; ++i) {
    std::snprintf(attribute, sizeof attribute, "fp_param%d", i);
    if (const char* value = element.Attribute(attribute)) {
      pass.fragmentParams[i] = NameIndex(kProgramParams, value);
      if (pass.fragmentParams[i] == 0) return Error("Shader setup %s pass %d have invalid fragment param!", setupName, passIndex);
    }
  }
  if (IsTextureShaderPath()) {
    for (int i = 0; i < 8; ++i) {
      std::snprintf(attribute, sizeof attribute, "fp_param%d_stage", i);
      const char* value = element.Attribute(attribute);
      // "stage, separator, constant": a shorter text has no constant, so it is read as
      // missing, the global combiner constant.
      if (!value || std::strlen(value) < 3) {
        // Has to be written out, because the 0 of a cleared slot would mean combiner stage 0
        // instead of the global constant.
        pass.fragmentParamStage[i] = -1;
        continue;
      }
      // One digit each: "2,1" gives stage 2 and constant 1. The character between them is not
      // looked at, so "2 1" reads the same.
      pass.fragmentParamStage[i] = value[0] - '0';
      pass.fragmentParamConstant[i] = value[2] - '0';
    }
  }
  // Attributes beyond the device's units are not even looked at: with 4 units, "tex4" is ignored,
  // and an unknown name in it raises no error. The 16 is the size of textureBindings.
  for (int unit = 0; unit < target.textureUnits && unit < 16; ++unit) {
    std::snprintf(attribute, sizeof attribute, "tex%d", unit);
    if (const char* value = element.Attribute(attribute)) {
      pass.textureBindings[unit] = NameIndex(kTextureBindings, value);
      if (pass.textureBindings[unit] == 0) {
        return Error("Shader setup %s pass %d have invalid texture binding!", setupName, passIndex);
      }
    }
  }
  return true;
}

bool SetupReader::LoadVertexStage(const char* name, ShaderPass& pass) {
  int setupIndex = 0, passIndex = 0;
  const bool isShared = FindVertexProgramUser(name, setupIndex, passIndex);
  return LoadPassVertexProgram(name, isShared ? &ShaderSetupTable[setupIndex].passes[passIndex] : nullptr, pass);
}

// Names are compared without their extension. That is enough within one read, because a single
// render path applies to all of it and so the same name leads to the same file.
bool SetupReader::LoadFragmentStage(const char* name, ShaderPass& pass) {
  int setupIndex = 0, passIndex = 0;
  const bool isShared = FindFragmentProgramUser(name, setupIndex, passIndex);
  return LoadPassFragmentStage(name, target.renderPath,
                               isShared ? &ShaderSetupTable[setupIndex].passes[passIndex] : nullptr, pass);
}

}  // namespace

// Takes over the GL object of sharedUser, or loads the file when that is null. Passes that share a
// program hold the same object number, so it must be deleted once, not per pass.
bool LoadPassVertexProgram(const char* name, const ShaderPass* sharedUser, ShaderPass& pass) {
  if (sharedUser) {
    pass.vertexProgram = sharedUser->vertexProgram;
  } else if (!loadVertexProgram((std::string(name) + ".vp").c_str(), pass.vertexProgram)) {
    return false;
  }
  // Last on purpose: the lookup takes a name in the table as a sign of a usable program, so a
  // failed load must not leave its name behind.
  CopyName(pass.vertexProgramName, name);
  return true;
}

// Sets units 0 to 3 from the values LoadPassFragmentStage stored in the pass, and leaves unit 0
// active whatever was active before. Without the multitexture entry there is no way to select a
// unit, so nothing is set.
void ApplyTextureShaderState(const ShaderPass& pass) {
  if (!gl.ActiveTextureARB) return;
  for (int unit = 0; unit < 4; ++unit) {
    gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
    gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, pass.textureShaderOperation[unit]);
    // Unit 0 has no earlier unit to take its input from, so this setting starts at unit 1.
    if (unit > 0) gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, pass.previousTextureInput[unit]);
    gl.TexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, pass.dotProductMapping[unit]);
  }
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
}

bool LoadPassFragmentStage(const char* name, int renderPath, const ShaderPass* sharedUser, ShaderPass& pass) {
  const bool isTextureShaderPath = renderPath == 0 || renderPath == 2;
  if (sharedUser) {
    pass.fragmentObject = sharedUser->fragmentObject;
    // The texture shader values are kept in the pass, not reachable through the object number, so
    // sharing the display list alone would leave this pass with zeros for ApplyTextureShaderState.
    if (isTextureShaderPath) {
      for (int unit = 0; unit < 4; ++unit) {
        pass.textureShaderOperation[unit] = sharedUser->textureShaderOperation[unit];
        pass.previousTextureInput[unit] = sharedUser->previousTextureInput[unit];
        pass.dotProductMapping[unit] = sharedUser->dotProductMapping[unit];
      }
    }
    CopyName(pass.fragmentProgramName, name);
    return true;
  }
  const std::string file(name);
  bool isLoaded = false;
  switch (renderPath) {
    case 0:
    case 2:
      isLoaded = loadNvTextureShader((file + ".ts").c_str(), pass.fragmentObject);
      if (isLoaded && gl.ActiveTextureARB) {
        // The list is only compiled, so this is the state current in GL right now.
        for (int unit = 0; unit < 4; ++unit) {
          gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
          gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &pass.textureShaderOperation[unit]);
          gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, &pass.previousTextureInput[unit]);
          gl.GetTexEnviv(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV,
                         &pass.dotProductMapping[unit]);
        }
        gl.ActiveTextureARB(GL_TEXTURE0_ARB);
      }
      break;
    case 3: isLoaded = loadAtiFragmentShader((file + ".fs").c_str(), pass.fragmentObject); break;
    // Any path other than 0, 2 and 3 reads ".fp" files, including path 4, to which
    // ReadShaderSetups sends an unknown number.
    default: isLoaded = loadFragmentProgram((file + ".fp").c_str(), pass.fragmentObject); break;
  }
  if (isLoaded) CopyName(pass.fragmentProgramName, name);
  return isLoaded;
}

// Shows its own message box on both failures, so the caller just passes the result on.
// FileNotFound is kept apart from Failed, which here means that the text did not parse.
ShaderSetupLoad ReadShaderSetupFile(platform::XmlDocument& document) {
  using core::MessageIcon;
  core::ResourceFile file;
  if (!file.Locate("shader_setup.xml")) {
    core::ShowMessageBox("Shader setup file not found", "XML parsing error", MessageIcon::Error);
    return ShaderSetupLoad::FileNotFound;
  }
  file.Open("shader_setup.xml");
  std::string text(file.GetSize(), '\0');
  // First cut to the bytes really read, then to the first zero byte, so the parser sees neither
  // unread filling nor anything behind a zero.
  text.resize(file.Read(text.data(), text.size()));
  text.resize(std::strlen(text.c_str()));
  file.Close();
  if (!document.Parse(text)) {
    core::ShowMessageBox(document.ErrorText().c_str(), "XML parser error", MessageIcon::Error);
    return ShaderSetupLoad::Failed;
  }
  return ShaderSetupLoad::Loaded;
}

// The second message covers a failed read that left no text. ReadShaderSetups empties
// ShaderErrorText at its start, so an older error cannot show up here.
void ShowShaderSetupError() {
  if (ShaderErrorText[0] != '\0') {
    core::ShowMessageBox(ShaderErrorText, "Shaders parsing error", core::MessageIcon::Error);
  } else {
    core::ShowMessageBox("Invalid shader setup file", "XML parsing error", core::MessageIcon::Error);
  }
}

bool ReadShaderSetups(const platform::XmlDocument& document, ShaderSetupTarget target) {
  ClearShaderTables();
  ShaderErrorText[0] = '\0';
  // The path is used as an index into kRenderPaths, so it has to be in range before the reader
  // gets it.
  if (target.renderPath < 0 || target.renderPath >= kRenderPathCount) target.renderPath = 4;
  return SetupReader(target).Read(document);
}

// Tries the shader's own name, then its substitute. For a shader "glass" with subst "metal", the
// skinned ambient slot looks for "glass_ambient_skin", then "metal_ambient_skin", and becomes -1
// when neither exists.
void ResolveShaderSetups() {
  const auto find = [](const char* shaderName, int kind, const char* suffix) {
    return FindShaderSetupIndex(std::string(shaderName) + "_" + kShaderSetupKindNames[kind] + suffix);
  };
  for (Shader& shader : ShaderTable) {
    if (shader.name[0] == '\0') break;
    for (int variant = 0; variant < 2; ++variant) {
      const char* suffix = variant == 0 ? "" : "_skin";
      for (int kind = 0; kind < kShaderSetupKindCount; ++kind) {
        // Written even when no lookup is made, as for the skinned row of a shader with skin type
        // 0: a slot left at zero would point to the first setup of the table.
        int index = -1;
        if (variant == 0 || shader.skinType != 0) {
          // The name built as "%s_%s%s" from the shader, the kind and the suffix.
          index = find(shader.name, kind, suffix);
          if (index < 0) index = find(shader.subst, kind, suffix);
        }
        shader.setups[variant][kind] = index;
      }
    }
  }
}

// The pack or the directory joins the search list first, because both the XML file and the program
// files named in it are found through that list.
ShaderSetupLoad RenderDevice::LoadShaderSetups() {
  using core::MessageIcon;
  const std::string baseDir = BaseDirCp1251();
  core::ResourceFile probe;
  if (probe.Locate("shaders.ezd")) {
    core::AddPackFile(baseDir + "\\shaders.ezd");
  } else {
    core::AddPath(baseDir + "\\shaders\\");
  }
  platform::XmlDocument document;
  if (const ShaderSetupLoad read = ReadShaderSetupFile(document); read != ShaderSetupLoad::Loaded) return read;
  const bool isRead = ReadShaderSetups(document, ShaderSetupTarget{renderPath, textureUnits});
  // Runs after a failed read as well, so that the shaders already in the table hold real indices
  // or -1 instead of zeros.
  ResolveShaderSetups();
  if (isRead) return ShaderSetupLoad::Loaded;
  ShowShaderSetupError();
  return ShaderSetupLoad::Failed;
}

}  // namespace render
