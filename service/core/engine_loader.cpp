/*
 * Creates the engine in three steps: the registry names the engine library, its DllGetClassObject
 * gives the class object, and that factory makes the instance. Each failing step fills a German
 * error text and returns an HRESULT. The returned pointer's deleter captures the library, so the
 * library stays loaded until the engine is deleted.
 */
#include "service/core/engine_loader.h"

#include "common/class_factory.h"
#include "common/registry_keys.h"
#include "platform/inproc/inproc_server.h"

namespace ratimo {
namespace {

// The library lacks an entry point a component server must export.
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

}  // namespace

HRESULT CreateEngine(Registry& registry, IEventLoop& loop, std::shared_ptr<IRatmon>& engine,
                     std::string& error) {
  // Clearing the output first means every failure path returns with it empty.
  engine.reset();
  HRESULT hr = S_OK;
  std::shared_ptr<InProcServer> library = InProcServer::Load(registry, keys::kEngineProgId, hr, error);
  if (!library) return hr;
  auto getClassObject = library->Entry<decltype(DllGetClassObject)>("DllGetClassObject");
  if (!getClassObject) {
    error = "Der Bibliothek " + library->Path() + " fehlt der Einsprungpunkt DllGetClassObject.";
    return CO_E_ERRORINDLL;
  }
  IRatmonClassFactory* factory = nullptr;
  hr = getClassObject(library->Clsid().c_str(), &factory);
  // A success code with a null factory still counts as a failure and is reported as E_NOINTERFACE;
  // the same rule applies to the instance below.
  if (Failed(hr) || !factory) {
    error = "Die Bibliothek " + library->Path() + " liefert kein Klassenobjekt.";
    return Failed(hr) ? hr : E_NOINTERFACE;
  }
  IRatmon* object = nullptr;
  hr = factory->CreateInstance(loop, &object);
  if (Failed(hr) || !object) {
    error = "Das Messmodul konnte nicht erzeugt werden.";
    return Failed(hr) ? hr : E_NOINTERFACE;
  }
  // The object goes before its library.
  engine = std::shared_ptr<IRatmon>(object, [library](IRatmon* released) { delete released; });
  return S_OK;
}

}  // namespace ratimo
