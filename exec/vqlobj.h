/*
** Object, collection, REF and XMLTYPE values of a query.  When the select
** list is described, each named-type or REF column gets an
** ObjectColumnDescriptor: its type pinned and walked (nested types
** included) into TypeNodes and AttributeNodes, and the column heading
** with the attribute structure, ADDR(STREET, ZIP).  For every fetched row
** the instance becomes one line of text: an object as its type name and
** its attributes in parentheses, a collection as its type name and its
** elements, a REF as hexadecimal text, an XMLTYPE value as its XML text.
** ATTRIBUTE settings give single attributes a FORMAT.
**
** The calls made many times per row go straight to the call interface;
** describes, LOB reads and the REF objects of the most-specific-type
** look-up go through the gateway.
*/
#ifndef VQLOBJ_H
#define VQLOBJ_H

#include <cstdint>

struct ClientContext;
struct DynamicText;
struct SelectColumn;
struct TypeNode;

/* One attribute of an object type, or the element of a collection. */
struct AttributeNode {
    void *element;                 /* the attribute's or element's parameter */
    uint16_t externalTypeCode;
    uint16_t typeCode;
    const char *name;              /* empty for a collection element */
    uint32_t nameLength;
    TypeNode *nested;              /* an object, collection or opaque attribute's type */
    uint32_t length;               /* declared length of a text or RAW attribute */
    const char *formatText;        /* the ATTRIBUTE FORMAT (NUMFORMAT for a number) */
    uint32_t formatLength;
    uint32_t width;                /* An of a text, the format's width or NUMWIDTH of a number */
    alignas(8) unsigned char compiledFormat[80];   /* BINARY_FLOAT and BINARY_DOUBLE */
    uint8_t fractionPrecision;
    uint8_t leadingPrecision;
    void *pickleStream;            /* XMLTYPE: the pickler-stream descriptor */
};

/* One described type. */
struct TypeNode {
    void *typeDescriptor;          /* the pinned type */
    uint16_t typeCode;             /* 108 object, 122 named collection, 58 opaque */
    const char *typeName;
    uint32_t typeNameLength;
    uint32_t memberCount;
    AttributeNode *members;
};

struct ObjectColumnDescriptor {
    DynamicText *headingText;      /* the column name, then the attribute structure */
    DynamicText *valueText;        /* the current row's value (made on first use) */
    DynamicText *scratchText;      /* one scalar conversion (made on first use) */
    uint32_t depth;                /* the deepest nesting of object types, 1 for a flat type */
    const char **pathNames;        /* depth names and lengths for ZDXObjectGetAttr */
    uint32_t *pathLengths;
    TypeNode *root;
    uint32_t pinDuration;
};

/* What the describe knows of a select item (Part of the select-list
** describe): the server's type, sizes, name and the type's schema and name. */
struct SelectItemAttributes {
    uint16_t dataType;
    uint8_t charsetForm;
    uint32_t displaySize;
    uint16_t dataSize;
    const char *name;
    uint32_t nameLength;
    const char *typeName;
    uint32_t typeNameLength;
    const char *schemaName;
    uint32_t schemaNameLength;
    uint32_t position;
};

/* ---- Describe ----------------------------------------------------------- */

ObjectColumnDescriptor *vqlobdbcd(ClientContext *ctx, const SelectItemAttributes *attributes);
TypeNode *vqlobdiod(ClientContext *ctx, ObjectColumnDescriptor *descriptor, void *typeDescriptor, uint32_t *depthOut,
                    DynamicText *pathText);
int vqlobdaat(ClientContext *ctx, ObjectColumnDescriptor *descriptor, TypeNode *node, uint32_t *depthOut,
              DynamicText *pathText);
int vqlobdact(ClientContext *ctx, ObjectColumnDescriptor *descriptor, TypeNode *node, uint32_t *depthOut,
              DynamicText *pathText);
int vqlobdaop(ClientContext *ctx, ObjectColumnDescriptor *descriptor, TypeNode *node, uint32_t *depthOut);
int vqlobdgai(ClientContext *ctx, ObjectColumnDescriptor *descriptor, AttributeNode *attribute, uint32_t *depthOut,
              DynamicText *pathText);
void vqlobdkat(ClientContext *ctx, AttributeNode *attribute);
void vqlobdfod(ClientContext *ctx, TypeNode *node);
void vqlobddcd(ClientContext *ctx, ObjectColumnDescriptor *descriptor);

/* ---- Values of the fetched rows ---------------------------------------------- */

int vqlobffet(ClientContext *ctx, SelectColumn *column);
int vqlobfref(ClientContext *ctx, SelectColumn *column);
int vqlobfuii(ClientContext *ctx, SelectColumn *column, uint32_t rows);
int vqlobfiob(ClientContext *ctx, SelectColumn *column, uint32_t rows);
int vqlobfnul(ClientContext *ctx, SelectColumn *column, const char *word, uint32_t length);
int vqlobfdnc(ClientContext *ctx, SelectColumn *column, TypeNode *node, void *collection);
int vqlobfdad(ClientContext *ctx, SelectColumn *column, TypeNode *node, void *instance, void *nullStruct,
              uint32_t level);
int vqlobfxml(ClientContext *ctx, SelectColumn *column, AttributeNode *member, void *instance);
int vqlobfhrf(ClientContext *ctx, SelectColumn *column, const void *ref);
int vqlobfafo(ClientContext *ctx, SelectColumn *column, AttributeNode *attribute, void *value, int16_t indicator,
              void *nullStruct);
int vqlobfctp(ClientContext *ctx, TypeNode *node);
TypeNode *vqlobfmst(ClientContext *ctx, ObjectColumnDescriptor *descriptor, void *instance);
int vqlobfpre(ClientContext *ctx, TypeNode *node, uint32_t position, AttributeNode *attribute);
int vqlobfquo(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n);
int vqlobfquo2(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n, uint32_t maximum);

#endif
